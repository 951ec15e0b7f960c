/*
 * Moves FBX documents between a Document and bytes, either in memory or in a file. The read entry
 * points meet in ReadBytes, which picks the binary or ASCII reader, fills a temporary Document and
 * hands it over only on success. A file is loaded whole into one page buffer first, and that
 * buffer lives on past the call only if a shared pointer to it is kept for packed arrays. Writing
 * builds the whole output in a string before the target file is opened, so a document that cannot
 * be encoded leaves an existing file untouched.
 */
#include "Kestrune/fbxfile/FbxFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "Kestrune/fbxfile/internal/PageMemory.h"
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

// Deleter for unique_ptr, which does not call it for a null pointer, so a failed fopen never
// reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct FileDescriptor {
  int fd;
  ~FileDescriptor() { close(fd); }
};

// The bytes of a file being read; freed when it goes.
struct PageBuffer {
  uint8_t* data = nullptr;
  size_t size = 0;
  PageBuffer() = default;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  ~PageBuffer() { internal::PageMemory::Free(data, size); }
  void Reset(size_t bytes) {
    // An empty file keeps data null and size 0. Otherwise size is set only after Allocate has
    // returned, so if it throws, the destructor still sees the matching null and 0 pair.
    if (bytes == 0) return;
    data = static_cast<uint8_t*>(internal::PageMemory::Allocate(bytes));
    size = bytes;
  }
};

// Reads `size` bytes at `data`; with `keep` (the owner of those bytes), the binary reader may
// leave arrays packed in them, and the document keeps them.
ReadStatus ReadBytes(const uint8_t* bytes, size_t size, Document& doc, const ReadOptions& options,
                     std::shared_ptr<const void> keep) {
  try {
    // Parsing goes into a separate document, so an error or bad_alloc halfway through leaves the
    // caller's doc as it was.
    Document fresh;
    ReadStatus status = internal::LooksBinary(bytes, size)
                            ? internal::ReadBinary(bytes, size, fresh, options, keep != nullptr)
                            : internal::ReadAscii(bytes, size, fresh, options);
    if (status.ok) {
      // The bytes are attached before the move, so doc never holds packed arrays without the
      // memory they point into.
      if (keep) fresh.KeepBytes(std::move(keep));
      doc = std::move(fresh);
    }
    return status;
  } catch (const std::bad_alloc&) {
    return Failure("not enough memory to read the file");
  }
}

}  // namespace

ReadStatus ReadFbxMemory(const void* data, size_t size, Document& doc, const ReadOptions& options) {
  // The null owner tells ReadBytes that these bytes belong to the caller, so arrays cannot stay
  // packed in them.
  return ReadBytes(static_cast<const uint8_t*>(data), size, doc, options, nullptr);
}

ReadStatus ReadFbxFile(const std::string& path, Document& doc, const ReadOptions& options) {
  // One read into fresh pages (huge pages for large files): reading through stdio's small
  // buffer into ordinary heap memory costs a page fault every 4 kB.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure("cannot open " + path + ": " + std::strerror(errno));
  // Closes the descriptor on every return below, including the error paths.
  const FileDescriptor closer{fd};
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Failure(path + " is not a regular file");
  const size_t size = static_cast<size_t>(info.st_size);
  auto buffer = std::make_shared<PageBuffer>();
  try {
    buffer->Reset(size);
  } catch (const std::bad_alloc&) {
    return Failure("not enough memory to read " + path);
  }
  // read may deliver less than was asked for, so the loop continues at the offset reached: for 10
  // bytes, a first read of 6 leaves done at 6 and the next asks for 4.
  for (size_t done = 0; done < size;) {
    const ssize_t got = read(fd, buffer->data + done, size - done);
    // A signal interrupted the call before any data arrived; nothing is lost, so it is simply
    // repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure("cannot read " + path + ": " + std::strerror(errno));
    if (got == 0) return Failure("cannot read " + path + ": the file became shorter while it was read");
    done += size_t(got);
  }
  // Gives the readers a non-null pointer for an empty file, whose buffer has no pages; the size
  // passed with it is 0.
  static const uint8_t kEmpty = 0;
  // The document keeps the bytes only when it holds arrays packed in them.
  std::shared_ptr<const void> keep;
  // Shares ownership of the pages. When keep stays null, buffer is the only owner and the pages
  // are freed when this function returns.
  if (options.leavePacked && size) keep = buffer;
  ReadStatus status = ReadBytes(size ? buffer->data : &kEmpty, size, doc, options, std::move(keep));
  if (!status.ok) status.message = path + ": " + status.message;
  return status;
}

WriteStatus WriteFbxMemory(const Document& doc, std::string& out, const WriteOptions& options) {
  try {
    std::string buffer;
    WriteStatus status = options.format == FileFormat::Binary ? internal::WriteBinary(doc, buffer, options)
                                                              : internal::WriteAscii(doc, buffer, options);
    // out is replaced only by a complete result; on failure it keeps its former contents.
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
  // The explicit flush brings out errors for bytes still held in stdio's buffer, since the closer
  // discards the result of fclose.
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
      std::fflush(f.get()) != 0) {
    status.ok = false;
    status.message = "cannot write " + path + ": " + std::strerror(errno);
  }
  return status;
}

}  // namespace fbxfile
