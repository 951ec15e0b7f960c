#pragma once

#include "objectmodel/Atom.h"
#include "objectmodel/StoredLayout.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class QFile;
class QString;
class CDataObject;
class CDataObjectContentReg;
class CDataObjectRegBase;
class CReferenceBase;
class CRefTarget;
class CSmartStructRegBase;

// Throws the error of a damaged or unreadable stream: std::runtime_error carrying `message`.
[[noreturn]] void ThrowStreamError(const char* message);

// A buffered, random-access, little-endian binary stream: the single stream behind every stored
// format (container files, undo records, in-memory tables). Positions and lengths are unsigned
// 32-bit, so a stream holds at most 4 GiB minus one byte; a write that would go beyond throws
// instead of wrapping.
//
// Besides the bytes, a stream keeps the bookkeeping of one container-file pass: its atom table,
// the objects written or read (references are stored as object indices), the references waiting
// to be patched or bound, and the class and smart-struct layouts used or read.
//
// A stream is used by one thread at a time.
class CStream {
 public:
  static constexpr uint32_t DefaultBufferLimit = 65536;
  // Deepest nesting of composite values (vectors, structs, maps, tuples) a reader accepts.
  static constexpr int MaxValueNesting = 200;

  CStream();
  virtual ~CStream();
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;

  // True only for undo chunks; the member writer uses it to choose which members to write.
  virtual bool IsUndoChunk() const { return false; }

  // Atoms are written as 1-based indices into this stream's atom table; 0 is the empty atom.
  virtual void WriteAtom(const CAtom& atom);
  // Reads an index written by WriteAtom. An index beyond the table read so far throws.
  virtual void ReadAtom(CAtom& atom);
  // No target is written as 0xFFFFFFFF; a target gets a placeholder patched by FinalizeWriteRefs.
  virtual void WriteRef(CRefTarget* target);
  // Reads an object index; -1 leaves `slot` alone, any other index is bound by FinalizeReadRefs.
  virtual void ReadRef(CReferenceBase* reference, CRefTarget** slot);
  virtual void SkipRef();
  // ReadRef for a reference that may only be bound to an object of `requiredClass` or a class
  // derived from it; FinalizeReadRefs refuses any other object.
  void ReadRefOfClass(CReferenceBase* reference, CRefTarget** slot, const CDataObjectRegBase* requiredClass);
  // Drops the references of `reference` waiting to be bound: a reference read again (a member
  // stored twice in a damaged file) must not leave slots behind that its new value replaced.
  void ForgetPendingReads(const CReferenceBase* reference);
  // Paths are stored relative to the folder of the stream's file (absolute when there is none).
  virtual void WritePath(const CAtom& path);
  virtual void ReadPath(CAtom& path);
  // Brings the bytes at the position into the buffer; answers how many bytes the device supplied,
  // 0 at the end of the data.
  virtual uint32_t FillIn() = 0;
  // Hands dirty bytes to the device and moves the buffer window to the position. Throws
  // std::runtime_error when the device does not take them all.
  virtual void FlushOut() = 0;
  // The file the stream is bound to, or none.
  virtual QFile* GetFile() const = 0;

  // Raw bytes. Writes do nothing unless the stream is in writing mode.
  void Write(const void* data, size_t count);
  // Reads up to `count` bytes; answers how many were read. Bytes beyond the end of the data are
  // not touched, and the stream remembers that a read came up short (HasReadPastEnd).
  size_t Read(void* data, size_t count);

  template <class T>
  void WriteRaw(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>, "raw values are plain bytes");
    Write(&value, sizeof(T));
  }
  // A value lying whole in the buffer (or in the mapped file) is copied inline; anything else goes
  // through Read.
  template <class T>
  void ReadRaw(T& value) {
    static_assert(std::is_trivially_copyable_v<T>, "raw values are plain bytes");
    if (_mapped) {
      if (_position <= _length && _length - _position >= sizeof(T)) {
        std::memcpy(static_cast<void*>(&value), _mapped + _position, sizeof(T));
        _position += static_cast<uint32_t>(sizeof(T));
        return;
      }
    } else if (_position >= _bufferStart && _buffer.size() >= sizeof(T) &&
               _position - _bufferStart <= _buffer.size() - sizeof(T)) {
      std::memcpy(static_cast<void*>(&value), _buffer.data() + (_position - _bufferStart), sizeof(T));
      _position += static_cast<uint32_t>(sizeof(T));
      return;
    }
    Read(&value, sizeof(T));
  }

  // The next `count` bytes when the buffer can hold them all at once (the window at the position
  // is fetched when needed), else null. The position does not move; SkipBytes moves past them.
  const uint8_t* PeekBytes(size_t count);

  // Lets a stream that reads without filling its buffer (a mapped file) report its reading
  // progress; readers of long runs of records call it once a record.
  void NoteReadPosition() {
    if (_position >= _nextProgressReport) OnReadProgress();
  }

  uint32_t GetPosition() const { return _position; }
  uint32_t GetLength() const { return _length; }
  // Bytes between the position and the end of the data.
  uint32_t GetRemaining() const { return _position < _length ? _length - _position : 0; }
  // Moves the position; a position beyond the length throws std::runtime_error.
  void SetPosition(uint32_t position);
  // Moves the position forward by `count` bytes, with the same check.
  void SkipBytes(uint32_t count);
  // Throws std::runtime_error unless `count` items of at least `minBytesEach` bytes can still be
  // read. Readers call it before allocating room for a count read from the data.
  void CheckAvailable(uint64_t count, uint32_t minBytesEach) const;

  bool IsWriting() const { return _writing; }
  void SetWriting(bool writing) { _writing = writing; }
  // True once a read ran into the end of the data, or bytes of a mapped file vanished while they
  // were read (the file was cut short meanwhile).
  bool HasReadPastEnd() const { return _readPastEnd || _mappedBytesVanished; }
  // Why the device last refused to give bytes (the system's reason), or empty when it never did.
  std::string GetDeviceError() const;

  // Atom table.
  void WriteAtomTable();
  void ReadAtomTable();
  uint32_t GetAtomTableSize() const;

  // Object indices and references.
  void OnObjectWritten(const CDataObject* object);
  void OnObjectRead(CDataObject* object);
  // Index of a written object, or -1 when it was not written.
  int64_t GetWrittenObjectIndex(const CDataObject* object) const;
  uint32_t GetReadObjectCount() const;
  // Patches every placeholder of WriteRef with its target's object index (-1 for a target whose
  // object was not written) and returns to the end of the data.
  void FinalizeWriteRefs();
  // Binds every reference read to the object of its index, building the object's reference target
  // when it has none. An index at or beyond the number of objects read, or an object of another
  // class than the reference requires, throws std::runtime_error before anything is bound.
  void FinalizeReadRefs();

  // Layout bookkeeping of the container format.
  std::map<CAtom, CStoredLayout>& StoredLayouts();
  const std::map<CAtom, CStoredLayout>& StoredLayouts() const;
  // The stored layout of `type`, or null when the file has none. The last answer is kept, as files
  // hold runs of records of one class.
  CStoredLayout* FindStoredLayout(const CAtom& type);
  bool HasStoredLayouts() const { return _hasStoredLayouts; }
  void SetHasStoredLayouts(bool has) { _hasStoredLayouts = has; }
  void AddUsedClassLayout(const CDataObjectContentReg* layout);
  bool IsClassLayoutUsed(const CDataObjectContentReg* layout) const;
  // Adds a struct layout; answers false when it was there already. Kept in order of first use.
  bool AddUsedSmartStructLayout(const CSmartStructRegBase* layout);
  const std::vector<const CSmartStructRegBase*>& UsedSmartStructLayouts() const;

  // Guards readers of composite values against unbounded nesting in damaged data.
  class CNesting {
   public:
    explicit CNesting(CStream& stream);
    ~CNesting() { --_stream._nesting; }
    CNesting(const CNesting&) = delete;
    CNesting& operator=(const CNesting&) = delete;

   private:
    CStream& _stream;
  };

  // Copies `count` bytes of `source` from `from` to the destination's position, in pieces of at
  // most 64 KiB taken straight from the source's buffer. Throws std::runtime_error when the source
  // holds fewer bytes (the destination may then hold part of them).
  static void CopyData(CStream& destination, CStream& source, uint32_t from, uint32_t count);

 protected:
  bool InReadWindow() const { return _position >= _bufferStart && _position - _bufferStart < _buffer.size(); }
  bool InMoveWindow(uint32_t position) const {
    return position >= _bufferStart && position - _bufferStart <= _buffer.size();
  }

  // Records why the device refused to give bytes; FillIn then answers 0.
  void SetDeviceError(const std::string& reason);
  // Called by NoteReadPosition once the position reaches _nextProgressReport, which it moves on.
  virtual void OnReadProgress() { _nextProgressReport = UINT32_MAX; }
  uint32_t _nextProgressReport = UINT32_MAX;

  // The whole data of a stream reading a file mapped into memory (the first _length bytes), read
  // in place instead of through the buffer; null otherwise. Set by the stream that maps the file.
  const uint8_t* _mapped = nullptr;
  // Set (from the bus-error handler, on the reading thread) when pages of the mapped file vanished
  // because the file was cut short while it was read; those bytes then read as zeros.
  volatile std::sig_atomic_t _mappedBytesVanished = 0;
  std::vector<uint8_t> _buffer;
  uint32_t _bufferStart = 0;
  uint32_t _position = 0;
  uint32_t _length = 0;
  size_t _bufferLimit = DefaultBufferLimit;
  bool _writing = false;
  bool _dirty = false;

 private:
  bool _readPastEnd = false;
  bool _hasStoredLayouts = false;
  int _nesting = 0;
  // The atom table, object indices, pending references and layouts of the container format.
  // Made on first use: most streams are undo chunks holding one member value, which need none of
  // it, and a stream without these tables is small and cheap to make.
  struct Tables;
  Tables& GetTables() const;
  mutable std::unique_ptr<Tables> _tables;
};

// Atoms through the stream's atom table.
inline CStream& operator<<(CStream& stream, const CAtom& atom) {
  stream.WriteAtom(atom);
  return stream;
}
inline CStream& operator>>(CStream& stream, CAtom& atom) {
  stream.ReadAtom(atom);
  return stream;
}

// Integers and floats as their little-endian bytes.
template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
inline CStream& operator<<(CStream& stream, T value) {
  stream.WriteRaw(value);
  return stream;
}
template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
inline CStream& operator>>(CStream& stream, T& value) {
  stream.ReadRaw(value);
  return stream;
}

// Texts as UTF-16 code units followed by one 0 unit; a character outside the basic multilingual
// plane is written as its surrogate pair. Reading stops at a 0 unit or at the end of the data.
CStream& operator<<(CStream& stream, const std::wstring& text);
// Appends each stored unit as one character (a surrogate pair stays two characters until the text
// is turned into a QString).
CStream& operator>>(CStream& stream, std::wstring& text);
CStream& operator<<(CStream& stream, const QString& text);
CStream& operator>>(CStream& stream, QString& text);
// 8-bit texts: the bytes and one 0 byte.
CStream& operator<<(CStream& stream, const std::string& text);
CStream& operator>>(CStream& stream, std::string& text);
