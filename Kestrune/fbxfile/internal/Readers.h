#pragma once

#include <cstddef>
#include <cstdint>

#include "Kestrune/fbxfile/FbxFile.h"

namespace fbxfile::internal {

// Both readers fill a fresh document; the public entry points swap it in on success only. With
// `mayPack`, the binary reader leaves the arrays that options.leavePacked names packed in `data`,
// which the caller then gives the document to keep.
ReadStatus ReadBinary(const uint8_t* data, size_t size, Document& doc, const ReadOptions& options,
                      bool mayPack = false);
ReadStatus ReadAscii(const uint8_t* data, size_t size, Document& doc, const ReadOptions& options);

// True when the bytes start like a binary FBX file ("Kaydara FBX Binary").
bool LooksBinary(const uint8_t* data, size_t size);

}  // namespace fbxfile::internal
