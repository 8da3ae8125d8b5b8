// Telling Jet 3 files from Jet 4 / ACE files: the header's version byte, or the page layout when the header is
// damaged.
#pragma once

#include "engine/mdb_parent.h"
#include "platform/cfile.h"

enum class JetVersion { Unknown = 0, Jet3 = 3, Jet4 = 4 };

// The header fields read when a file is opened. Bytes the file is too short to hold read as 0xFF.
struct HeaderProbe {
  int VersionByte = 0xFF;  // offset 20: 0 Jet 3, 1 Jet 4, 2 and above ACE
  int Byte1024 = 0xFF;     // offset 1024
  DWORD PageKey = 0;       // offsets 62 to 65 as stored, first byte lowest
  bool Signature = false;  // bytes 0 to 3 are 00 01 00 00 and "Standard Jet DB" or "Standard ACE DB" follows
};

HeaderProbe ReadHeaderProbe(CFile& file);

// The page size under which the file's data pages name table-definition pages as their owners; Unknown when
// neither layout shows any.
JetVersion DetectFormatFromPages(CFile& file);

// Automatic detection: an intact header decides (version byte 0 is Jet 3, any other Jet 4 / ACE, all of which
// share the 4096-byte page layout); a damaged header leaves the choice to the page layout.
JetVersion DetectFormat(CFile& file);

// A new engine for the format (null for Unknown).
MdbParent* CreateEngine(JetVersion version);
