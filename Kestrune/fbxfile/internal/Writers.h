#pragma once

#include <string>

#include "Kestrune/fbxfile/FbxFile.h"

namespace fbxfile::internal {

// Append the encoded document to `out`.
WriteStatus WriteBinary(const Document& doc, std::string& out, const WriteOptions& options);
WriteStatus WriteAscii(const Document& doc, std::string& out, const WriteOptions& options);

}  // namespace fbxfile::internal
