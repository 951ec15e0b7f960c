#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// Test inputs: the files of Debian's assimp-testmodels package and scratch folders.
namespace fbxtest {

// Files below /usr/share/assimp/models/<folder> whose extension (case-insensitive) is listed,
// sorted; empty when the package is not installed.
std::vector<std::string> AssimpTestModels(const std::string& folder,
                                          std::initializer_list<const char*> extensions);
// A GoogleTest-safe name for a file path (letters, digits and underscores).
std::string TestName(const std::string& path);
// A new empty folder below the test's private home, ending in "/".
std::string ScratchFolder(const std::string& stem);

}  // namespace fbxtest
