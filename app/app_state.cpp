// The registered application state and the application-look setting.
#include "app/app_state.h"

#include "app/app_texts.h"

namespace {
CKorvaneAppState g_defaultState;
std::atomic<CKorvaneAppState*> g_state{nullptr};
}  // namespace

CKorvaneAppState& GetApp() {
  CKorvaneAppState* s = g_state.load();
  return s ? *s : g_defaultState;
}

void SetAppState(CKorvaneAppState* state) { g_state.store(state); }

CSettingsStore AppSettingsStore() { return CSettingsStore(kRegistryKey, kAppTitle); }

int ReadAppLook(const CSettingsStore& store) {
  return store.GetProfileInt(kWorkspaceSection, kAppLookEntry, kDefaultAppLook);
}

bool WriteAppLook(const CSettingsStore& store, int look) {
  return store.WriteProfileInt(kWorkspaceSection, kAppLookEntry, look);
}
