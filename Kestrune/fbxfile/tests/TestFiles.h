#pragma once

#include <gtest/gtest.h>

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

}  // namespace fbxfile::test
