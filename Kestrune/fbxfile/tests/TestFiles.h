#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Kestrune/fbxfile/Document.h"

namespace fbxfile::test {

// The FBX files of Debian's assimp-testmodels package (empty when it is not installed).
std::vector<std::string> CorpusFiles();
// Success when `files` (from CorpusFiles) is not empty; otherwise a failure that names the package
// to install. Tests that compare against the corpus fail without it instead of passing on nothing.
::testing::AssertionResult CorpusPresent(const std::vector<std::string>& files);
// Success when the program `path` of a peer exists and is executable; otherwise a failure that
// names the Debian `package` installing it.
::testing::AssertionResult PeerInstalled(const std::string& path, const char* package);
// Runs `command` through the shell and collects its standard output and error. `exitCode` gets
// the program's exit status (-1 when it could not be started or did not exit normally).
std::string RunCommand(const std::string& command, int& exitCode);
// The one corpus file that is damaged on purpose (every 00 byte replaced by 20).
bool IsKnownDamaged(const std::string& path);
std::string ReadBytes(const std::string& path);
// A fresh empty folder under the system temp folder, removed at exit of the test program.
std::string TempDir();
// Number of nodes in the subtree below `n` (n itself not counted).
size_t CountNodes(const Node& n);

// The 32-bit little-endian value at byte `at` of a file's bytes, and its replacement.
uint32_t GetU32(const std::string& bytes, size_t at);
void PutU32(std::string& bytes, size_t at, uint32_t value);

// One way to damage the bytes of a file at a compressed array property.
struct ArrayDamage {
  const char* what;
  std::function<void(std::string&)> apply;
};
// The damages every reader of compressed arrays must find, for the property whose type code is at
// byte `property` and whose stored stream of `stored` bytes follows 13 bytes later, in this order:
// more elements declared, fewer elements declared, zlib header damaged, data damaged in the
// middle, checksum damaged, stream cut short.
std::vector<ArrayDamage> CompressedArrayDamages(size_t property, size_t stored);

}  // namespace fbxfile::test
