// The INI settings store, the single-instance lock and the prompter helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "platform/prompter.h"
#include "platform/settings_store.h"
#include "platform/single_instance.h"

namespace {

// mkdtemp fills in the XXXXXX inside tmpl's own buffer, so tmpl is the created folder's path. On
// failure the expectation fails, but the template is still returned.
std::string MakeTempDir() {
  std::string tmpl = testing::TempDir() + "varazi_XXXXXX";
  char* dir = mkdtemp(tmpl.data());
  EXPECT_NE(dir, nullptr);
  return tmpl;
}

// Sets an environment variable for the scope.
struct ScopedEnv {
  std::string name;
  std::string old;
  bool had;
  // Remembers whether the variable existed, so the destructor can restore its old value or remove
  // it.
  ScopedEnv(const char* n, const std::string& value) : name(n) {
    const char* o = std::getenv(n);
    had = o != nullptr;
    if (had) old = o;
    setenv(n, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had) {
      setenv(name.c_str(), old.c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs body in a child process and returns its exit code (or 128 + signal).
template <typename F>
int InChild(F body) {
  // The child leaves through _exit, which skips the exit handlers inherited from the test process.
  // Example: a child killed by SIGKILL (9) gives 137.
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// With no value stored, the read gives the default 215. A write creates the folder's file with its
// section and key.
TEST(SettingsStore, ApplicationLookUnderTheKeyPath) {
  std::string home = MakeTempDir();
  ScopedEnv xdg("XDG_CONFIG_HOME", home);
  CSettingsStore store = AppSettingsStore();
  EXPECT_EQ(store.FilePath(), home + "/QuorinMDBVaraziv17.0/Quorin MS Access Varazi v17.0.ini");
  EXPECT_EQ(ReadAppLook(store), 215);  // missing: the default
  ASSERT_TRUE(WriteAppLook(store, 215));
  EXPECT_EQ(ReadText(store.FilePath()), "[BCGWorkspace]\nApplicationLook=215\n");
  ASSERT_TRUE(WriteAppLook(store, 212));
  EXPECT_EQ(ReadAppLook(AppSettingsStore()), 212);
}

// The rewrite keeps every other line, including the comment and the unrelated key. It replaces the
// key matched without regard to case, and writes it with the caller's spelling. "12x" is not a
// number, so it reads as the default.
TEST(SettingsStore, KeepsOtherLinesAndRejectsJunk) {
  std::string home = MakeTempDir();
  ScopedEnv xdg("XDG_CONFIG_HOME", home);
  CSettingsStore store(u"Key", u"App");
  ASSERT_TRUE(store.WriteProfileInt(u"Other", u"X", 1));
  {
    std::ofstream out(store.FilePath(), std::ios::app);
    out << "; comment\n[BCGWorkspace]\nSomething=abc\napplicationlook=12x\n";
  }
  EXPECT_EQ(store.GetProfileInt(u"BCGWorkspace", u"ApplicationLook", 215), 215);  // not a number
  ASSERT_TRUE(store.WriteProfileInt(u"BCGWorkspace", u"ApplicationLook", 216));
  EXPECT_EQ(ReadText(store.FilePath()), "[Other]\nX=1\n; comment\n[BCGWorkspace]\nSomething=abc\nApplicationLook=216\n");
  EXPECT_EQ(store.GetProfileInt(u"bcgworkspace", u"APPLICATIONLOOK", 0), 216);
  EXPECT_EQ(store.GetProfileInt(u"Other", u"ApplicationLook", 7), 7);
}

// A relative XDG_CONFIG_HOME is ignored, and HOME/.config is used instead.
TEST(SettingsStore, RelativeXdgConfigHomeIsIgnored) {
  std::string home = MakeTempDir();
  ScopedEnv h("HOME", home);
  ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir");
  EXPECT_EQ(CSettingsStore::ConfigHome(), home + "/.config");
  EXPECT_TRUE(CSettingsStore(u"K", u"A").WriteProfileInt(u"S", u"V", 3));
  EXPECT_EQ(CSettingsStore(u"K", u"A").GetProfileInt(u"S", u"V", 0), 3);
}

TEST(SingleInstance, LockFileNameOfTheMutex) {
  EXPECT_EQ(CSingleInstanceMutex::LockFileName(kInstanceMutexName), "Global__RAZEZAVODEVEREVOZA17ROV_.lock");
}

// tryLock answers 1 when another holder is seen, 0 when it got the lock, and 2 when it neither saw
// a holder nor got a descriptor.
TEST(SingleInstance, SecondProcessIsRefusedUntilTheFirstEndsHoweverItEnds) {
  std::string dir = MakeTempDir();
  auto tryLock = [&] {
    CSingleInstanceMutex m(kInstanceMutexName, dir);
    return m.IsAnotherInstanceRunning() ? 1 : (m.Mutex >= 0 ? 0 : 2);
  };
  {
    CSingleInstanceMutex first(kInstanceMutexName, dir);
    ASSERT_FALSE(first.IsAnotherInstanceRunning());
    ASSERT_GE(first.Mutex, 0);
    EXPECT_EQ(InChild(tryLock), 1);
    // A program we start does not inherit the lock.
    EXPECT_EQ(fcntl(first.Mutex, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  }
  // Once first has left its scope, its destructor has let go of the lock.
  EXPECT_EQ(InChild(tryLock), 0);

  // A holder killed outright still lets go.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    CSingleInstanceMutex m(kInstanceMutexName, dir);
    char c = m.IsAnotherInstanceRunning() ? 'n' : 'y';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(InChild(tryLock), 1);
  // SIGKILL gives the holder no chance to run its destructor; the lock is still freed when the
  // process dies.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(InChild(tryLock), 0);
  close(ready[0]);
  close(ready[1]);

  // The lock file is open to every user.
  struct stat st {};
  ASSERT_EQ(stat((dir + "/" + CSingleInstanceMutex::LockFileName(kInstanceMutexName)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
}

TEST(SingleInstance, UnreachableFolderLetsTheStartGoOn) {
  // With an unreachable folder there is no lock: Mutex stays -1 and no other instance is reported.
  CSingleInstanceMutex m(kInstanceMutexName, "/nonexistent-folder");
  EXPECT_FALSE(m.IsAnotherInstanceRunning());
  EXPECT_EQ(m.Mutex, -1);
}

TEST(Prompter, DefaultExtension) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/tmp/log", "/tmp/log.txt"},   {"/tmp/log.TXT", "/tmp/log.TXT"}, {"/tmp/a.b/log", "/tmp/a.b/log.txt"},
      {"/tmp/log.", "/tmp/log.txt"},  {"/tmp/.hidden", "/tmp/.hidden.txt"}, {"", ""},
  };
  // An extension is added when the last path part has none or ends in a dot, and an existing
  // extension is kept in any case. A dot in a folder name does not count, a name starting with a
  // dot still gets ".txt", and an empty path stays empty.
  for (const auto& c : cases) EXPECT_EQ(WithDefaultExtension(c.in, u"txt"), CString(c.out)) << c.in;
}
