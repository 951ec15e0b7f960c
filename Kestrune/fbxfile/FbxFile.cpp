#include "Kestrune/fbxfile/FbxFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "Kestrune/fbxfile/internal/Readers.h"
#include "Kestrune/fbxfile/internal/Writers.h"

namespace fbxfile {

namespace {

ReadStatus Failure(const std::string& message) {
  ReadStatus s;
  s.ok = false;
  s.message = message;
  return s;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

ReadStatus ReadFbxMemory(const void* data, size_t size, Document& doc, const ReadOptions& options) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  try {
    Document fresh;
    ReadStatus status = internal::LooksBinary(bytes, size) ? internal::ReadBinary(bytes, size, fresh, options)
                                                           : internal::ReadAscii(bytes, size, fresh, options);
    if (status.ok) doc = std::move(fresh);
    return status;
  } catch (const std::bad_alloc&) {
    return Failure("not enough memory to read the file");
  }
}

ReadStatus ReadFbxFile(const std::string& path, Document& doc, const ReadOptions& options) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return Failure("cannot open " + path + ": " + std::strerror(errno));
  struct stat info;
  if (fstat(fileno(f.get()), &info) != 0 || !S_ISREG(info.st_mode))
    return Failure(path + " is not a regular file");
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return Failure("cannot read " + path);
  const long size = std::ftell(f.get());
  if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return Failure("cannot read " + path);
  std::unique_ptr<uint8_t[]> buffer;
  try {
    buffer.reset(new uint8_t[size_t(size) + 1]);
  } catch (const std::bad_alloc&) {
    return Failure("not enough memory to read " + path);
  }
  if (size && std::fread(buffer.get(), 1, size_t(size), f.get()) != size_t(size))
    return Failure("cannot read " + path);
  ReadStatus status = ReadFbxMemory(buffer.get(), size_t(size), doc, options);
  if (!status.ok) status.message = path + ": " + status.message;
  return status;
}

WriteStatus WriteFbxMemory(const Document& doc, std::string& out, const WriteOptions& options) {
  try {
    std::string buffer;
    WriteStatus status = options.format == FileFormat::Binary ? internal::WriteBinary(doc, buffer, options)
                                                              : internal::WriteAscii(doc, buffer, options);
    if (status.ok) out = std::move(buffer);
    return status;
  } catch (const std::bad_alloc&) {
    WriteStatus s;
    s.ok = false;
    s.message = "not enough memory to write the file";
    return s;
  }
}

WriteStatus WriteFbxFile(const Document& doc, const std::string& path, const WriteOptions& options) {
  std::string bytes;
  WriteStatus status = WriteFbxMemory(doc, bytes, options);
  if (!status.ok) return status;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
      std::fflush(f.get()) != 0) {
    status.ok = false;
    status.message = "cannot write " + path + ": " + std::strerror(errno);
  }
  return status;
}

}  // namespace fbxfile
