// Header probe and engine choice.
#include "app/open_probe.h"

#include <cstring>

OpenProbe ReadOpenProbe(CFile& file) {
  OpenProbe probe;
  if (!file.IsOpen()) return probe;
  try {
    BYTE head[1024];
    file.Seek(0, CFile::begin);
    file.Read(head, sizeof head);
    BYTE b = 0xFF;
    if (file.Read(&b, 1) == 1) probe.Byte1024 = b;
    file.Seek(20, CFile::begin);
    b = 0xFF;
    if (file.Read(&b, 1) == 1) probe.VersionByte = b;
    file.Seek(62, CFile::begin);
    BYTE key[4] = {0, 0, 0, 0};
    file.Read(key, 4);
    std::memcpy(&probe.PageKey, key, 4);
  } catch (const CException&) {
  }
  return probe;
}

EngineChoice ChooseEngine(const OpenProbe& probe, int versionChoice) {
  switch (versionChoice) {
    case 1: return EngineChoice::Jet3;
    case 2: return EngineChoice::Jet4;
    default: break;
  }
  if (probe.Byte1024 != 0) return EngineChoice::Refused;
  switch (probe.VersionByte) {
    case 0: return EngineChoice::Jet3;
    case 1:
    case 2:
    case 3:
    case 5:
    case 6: return EngineChoice::Jet4;
    default: return EngineChoice::Refused;
  }
}
