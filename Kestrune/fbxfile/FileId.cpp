/*
 * Derives two 16-byte codes from a creation time string. Both functions first pick 16 of its 23
 * characters in a fixed order, then chain them with XOR and mix in a constant key, so equal
 * strings give equal codes.
 */
#include "Kestrune/fbxfile/FbxFile.h"

namespace fbxfile {

namespace {

constexpr uint8_t kFileIdKey[16] = {0x18, 0xB3, 0x1A, 0xEA, 0x86, 0x24, 0xFC, 0xC3,
                                    0x8E, 0xC9, 0x80, 0x23, 0x97, 0x25, 0xC2, 0xFF};
constexpr uint8_t kFooterKey[16] = {0xFA, 0xBC, 0x9B, 0x09, 0xD0, 0xC9, 0xE4, 0x67,
                                    0xB1, 0x76, 0xCA, 0x82, 0x1D, 0xFF, 0x19, 0x78};

// The 16 characters of the time string in the order both codes use them: seconds, month, hour,
// day, first two millisecond digits, year, minute.
bool Shuffle(std::string_view t, uint8_t s[16]) {
  if (t.size() != 23) return false;
  // For "1970-01-01 10:00:00:000" this gives "0001100100197000"; separators and the last
  // millisecond digit are left out.
  static constexpr int kOrder[16] = {17, 18, 5, 6, 11, 12, 8, 9, 20, 21, 0, 1, 2, 3, 14, 15};
  for (int i = 0; i < 16; ++i) s[i] = static_cast<uint8_t>(t[kOrder[i]]);
  return true;
}

}  // namespace

bool ComputeFileId(std::string_view creationTime, std::array<uint8_t, 16>& fileId) {
  uint8_t s[16];
  if (!Shuffle(creationTime, s)) return false;
  uint8_t a = 0;
  for (int i = 0; i < 16; ++i) {
    // Running XOR: before the key is applied, byte i is s[0] ^ ... ^ s[i].
    a = static_cast<uint8_t>(i == 0 ? s[0] : s[i] ^ a);
    fileId[i] = a ^ kFileIdKey[i];
  }
  return true;
}

bool ComputeFooterCode(std::string_view creationTime, std::array<uint8_t, 16>& code) {
  uint8_t s[16];
  if (!Shuffle(creationTime, s)) return false;
  uint8_t b[16];
  // Two interleaved chains, for even and odd positions: b[4] is s[4] ^ s[2] ^ s[0].
  for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(i < 2 ? s[i] : s[i] ^ b[i - 2]);
  uint8_t d = 0;
  for (int i = 0; i < 16; ++i) {
    // This is 0 for i below 2 and b[i - 2] after that, so d at i = 4 is b[0] ^ b[1] ^ b[2].
    const uint8_t e = b[i] ^ s[i];
    d = static_cast<uint8_t>(i == 0 ? e : e ^ d);
    code[i] = d ^ kFooterKey[i];
  }
  return true;
}

}  // namespace fbxfile
