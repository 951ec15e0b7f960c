#pragma once

namespace fbxsdk {

// The file formats that importers read and exporters write, by number.
// Readers: 0 FBX (binary or ASCII), 1 Wavefront OBJ, 2 COLLADA, 3 Biovision BVH.
// Writers: 0 FBX binary (the native format), 1 FBX ascii.
class FbxIOPluginRegistry {
 public:
  int GetReaderFormatCount() const;
  const char* GetReaderFormatDescription(int format) const;
  const char* GetReaderFormatExtension(int format) const;
  bool ReaderIsFBX(int format) const { return format == 0; }
  int GetNativeReaderFormat() const { return 0; }
  // Reader of a file name's extension (case-insensitive), or -1.
  int FindReaderIDByExtension(const char* extension) const;
  // Reader of a file from its first bytes and name: -1 when no reader takes it.
  int DetectReaderFileFormat(const char* path) const;

  int GetWriterFormatCount() const;
  const char* GetWriterFormatDescription(int format) const;
  const char* GetWriterFormatExtension(int format) const;
  bool WriterIsFBX(int format) const { return format == 0 || format == 1; }
  int GetNativeWriterFormat() const { return 0; }
  int FindWriterIDByDescription(const char* description) const;
};

}  // namespace fbxsdk
