#pragma once

#include <string>
#include <vector>

#include "Kestrune/fbxfile/Document.h"

namespace fbxfile::test {

// The FBX files of Debian's assimp-testmodels package (empty when it is not installed).
std::vector<std::string> CorpusFiles();
// The one corpus file that is damaged on purpose (every 00 byte replaced by 20).
bool IsKnownDamaged(const std::string& path);
std::string ReadBytes(const std::string& path);
// A fresh empty folder under the system temp folder, removed at exit of the test program.
std::string TempDir();
// Number of nodes in the subtree below `n` (n itself not counted).
size_t CountNodes(const Node& n);

}  // namespace fbxfile::test
