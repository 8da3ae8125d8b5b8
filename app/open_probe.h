// The header probe of the Open command: the bytes read from the chosen file and the engine they select.
#pragma once

#include "platform/cfile.h"
#include "platform/win_types.h"

// Bytes the file is too short to supply read as 0xFF; the page key keeps 0 in the bytes it lacks.
struct OpenProbe {
  int VersionByte = 0xFF;  // offset 20
  int Byte1024 = 0xFF;     // offset 1024
  DWORD PageKey = 0;       // offsets 62 to 65, first byte lowest
};

// Reads the first 1024 bytes (not examined), the byte at 1024, then the bytes at 20 and 62 to 65.
OpenProbe ReadOpenProbe(CFile& file);

enum class EngineChoice { Refused, Jet3, Jet4 };

// versionChoice: 0 "Auto Detect", 1 "Access 97", 2 "Access(2000-2010)". Automatic detection wants the byte at
// 1024 to be 0 and a version byte of 0 (Jet 3) or 1, 2, 3, 5, 6 (Jet 4 and the ACE versions, one page layout).
EngineChoice ChooseEngine(const OpenProbe& probe, int versionChoice);
