// Format detection from the header and from the page layout.
#include "engine/format_probe.h"

#include <cstring>
#include <vector>

namespace {

int ByteAt(CFile& file, ULONGLONG pos) {
  BYTE b = 0;
  try {
    if (file.ReadAt(pos, &b, 1) == 1) return b;
  } catch (const CException&) {
  }
  return 0xFF;
}

// How many sampled data pages name a table-definition page as their owner when pages are `size` bytes.
int LayoutScore(CFile& file, ULONGLONG length, ULONGLONG size) {
  const ULONGLONG pages = length / size;
  const ULONGLONG sampled = pages < 4096 ? pages : 4096;
  int score = 0;
  BYTE head[8];
  for (ULONGLONG p = 1; p < sampled; ++p) {
    try {
      if (file.ReadAt(p * size, head, 8) != 8) break;
    } catch (const CException&) {
      break;
    }
    if (head[0] != 1 || head[1] != 1) continue;
    DWORD owner;
    std::memcpy(&owner, head + 4, 4);
    if (owner == 0 || owner >= pages) continue;
    BYTE ownerHead[2] = {0, 0};
    try {
      file.ReadAt(owner * size, ownerHead, 2);
    } catch (const CException&) {
      continue;
    }
    if (ownerHead[0] == 2 && ownerHead[1] == 1) ++score;
  }
  return score;
}

}  // namespace

HeaderProbe ReadHeaderProbe(CFile& file) {
  HeaderProbe probe;
  BYTE head[66];
  UINT got = 0;
  try {
    got = file.ReadAt(0, head, sizeof head);
  } catch (const CException&) {
  }
  if (got > 20) probe.VersionByte = head[20];
  if (got >= 66) std::memcpy(&probe.PageKey, head + 62, 4);
  if (got >= 20) {
    probe.Signature = head[0] == 0 && head[1] == 1 && head[2] == 0 && head[3] == 0 &&
                      (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 ||
                       std::memcmp(head + 4, "Standard ACE DB", 15) == 0);
  }
  probe.Byte1024 = ByteAt(file, 1024);
  return probe;
}

JetVersion DetectFormatFromPages(CFile& file) {
  ULONGLONG length = 0;
  try {
    length = file.GetLength();
  } catch (const CException&) {
    return JetVersion::Unknown;
  }
  const int jet3 = LayoutScore(file, length, 2048);
  const int jet4 = LayoutScore(file, length, 4096);
  if (jet3 == 0 && jet4 == 0) return JetVersion::Unknown;
  return jet4 >= jet3 ? JetVersion::Jet4 : JetVersion::Jet3;
}

JetVersion DetectFormat(CFile& file) {
  const HeaderProbe probe = ReadHeaderProbe(file);
  if (probe.Signature && probe.VersionByte != 0xFF) return probe.VersionByte == 0 ? JetVersion::Jet3 : JetVersion::Jet4;
  JetVersion byLayout = DetectFormatFromPages(file);
  if (byLayout != JetVersion::Unknown) return byLayout;
  if (probe.VersionByte == 0) return JetVersion::Jet3;
  if (probe.VersionByte != 0xFF) return JetVersion::Jet4;
  return JetVersion::Unknown;
}

MdbParent* CreateEngine(JetVersion version) {
  switch (version) {
    case JetVersion::Jet3: return new Mdb3_Info();
    case JetVersion::Jet4: return new Mdb_Info();
    default: return nullptr;
  }
}
