#pragma once

#include <string>
#include <vector>

class QString;

// The path of `to` relative to the folder `from`, both taken against the current folder when
// relative: make_relative("/a/b/c", "/a/d/e.png") is "../../d/e.png". Paths are UTF-8 text, with "/" between
// their parts. Files store the paths they refer to this way, relative to their own folder.
std::string make_relative(const std::string& from, const std::string& to);

namespace fs {

// Reads the whole file into bytes. False when the file cannot be opened or read; bytes are then
// left as they were.
bool BruteReadFile(const QString& path, std::vector<unsigned char>& bytes);
// Replaces the file's content with bytes, creating the file when absent. False when the file
// cannot be opened or the bytes cannot all be written.
bool BruteSaveFile(const QString& path, const std::vector<unsigned char>& bytes);

}  // namespace fs
