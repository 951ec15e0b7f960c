/*
 * Support code for the tests: it finds sample files and peer programs on the machine, runs
 * commands, hands out scratch folders and edits raw file bytes. CorpusFiles returns an empty list
 * when the folder is absent, and CorpusPresent turns that into a test failure. Scratch folders
 * share one root per process, held by a static object. The damage list works on offsets the caller
 * has already located, through closures that change a string in place.
 */
#include "TestFiles.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Kestrune/fbxfile/Node.h"

namespace fs = std::filesystem;

namespace fbxfile::test {

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  const fs::path root = "/usr/share/assimp/models/FBX";
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return files;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    std::string ext = it->path().extension().string();
    // Lower-casing lets ".FBX" match too; tolower is undefined for negative values, hence the
    // unsigned char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (it->is_regular_file() && ext == ".fbx") files.push_back(it->path().string());
  }
  // Directory iteration has no defined order; sorting keeps it the same between runs.
  std::sort(files.begin(), files.end());
  return files;
}

::testing::AssertionResult CorpusPresent(const std::vector<std::string>& files) {
  if (!files.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no FBX file in /usr/share/assimp/models/FBX: install the Debian "
                                          "package assimp-testmodels (tools/install-deps.sh lists it)";
}

::testing::AssertionResult PeerInstalled(const std::string& path, const char* package) {
  if (access(path.c_str(), X_OK) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " is missing: install the Debian package " << package
                                       << " (tools/install-deps.sh lists it)";
}

std::string RunCommand(const std::string& command, int& exitCode) {
  exitCode = -1;
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
  // pclose waits for the shell and returns a wait status, not an exit code. A shell ended by a
  // signal leaves exitCode at -1.
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) exitCode = WEXITSTATUS(status);
  return output;
}

bool IsKnownDamaged(const std::string& path) {
  return fs::path(path).filename() == "transparentTest.fbx";
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {
struct TempRoot {
  fs::path path;
  TempRoot() {
    std::string tmpl = (fs::temp_directory_path() / "fbxfile-test-XXXXXX").string();
    path = mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::temp_directory_path();
  }
  ~TempRoot() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};
}  // namespace

std::string TempDir() {
  static TempRoot root;
  static int counter = 0;
  fs::path p = root.path / std::to_string(++counter);
  fs::create_directories(p);
  return p.string();
}

// Two children, one of them with three leaves, give (1 + 0) + (1 + 3) = 5.
size_t CountNodes(const Node& n) {
  size_t count = 0;
  for (const Node* c = n.FirstChild(); c; c = c->NextSibling()) count += 1 + CountNodes(*c);
  return count;
}

// memcpy allows unaligned offsets. The caller must make sure that at + 4 stays within the bytes.
uint32_t GetU32(const std::string& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, &bytes[at], 4);
  return value;
}

void PutU32(std::string& bytes, size_t at, uint32_t value) {
  std::memcpy(&bytes[at], &value, 4);
}

// With p = 100 the element count occupies bytes 101 to 104 and the stream starts at 113. No damage
// changes the file's length, so offsets elsewhere in it still hold.
std::vector<ArrayDamage> CompressedArrayDamages(size_t p, size_t stored) {
  const size_t data = p + 13;
  return {
      {"declares more elements", [p](std::string& b) { PutU32(b, p + 1, GetU32(b, p + 1) + 3); }},
      {"declares fewer elements", [p](std::string& b) { PutU32(b, p + 1, GetU32(b, p + 1) - 3); }},
      {"zlib header damaged", [data](std::string& b) { b[data] = 0x12; }},
      {"data damaged in the middle",
       [data, stored](std::string& b) {
         // With stored = 200 this overwrites stream bytes 100 to 163; a stream under 127 bytes
         // would be overrun.
         for (size_t i = stored / 2; i < stored / 2 + 64; ++i) b[data + i] = char(0xFF);
       }},
      {"checksum damaged", [data, stored](std::string& b) { b[data + stored - 1] ^= 0x55; }},
      {"stream cut short", [data, stored](std::string& b) { std::memset(&b[data + stored - 9], 0, 9); }},
  };
}

}  // namespace fbxfile::test
