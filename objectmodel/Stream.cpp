/*
 * Moves values between memory and a stream of at most 4 GiB, through a movable buffer window or
 * straight from mapped bytes, and stores names and object references as 32-bit indexes. Writing a
 * name gives it a place in the name table, which therefore has to be written after the names that
 * use it but read before them. References are written as placeholders and read as pending entries;
 * the two Finalize methods settle them once the objects have been reported through OnObjectWritten
 * or OnObjectRead. These methods share one set of tables, created on first need. Damaged counts,
 * positions and indexes end in ThrowStreamError, while a short read returns fewer bytes and sets
 * _readPastEnd.
 */
#include "objectmodel/Stream.h"

#include "objectmodel/DataObject.h"
#include "objectmodel/FileUtils.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/StringConversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Stands for "no object" in the place of an object index, so that index 0 can name the first
// object.
constexpr uint32_t NoObject = 0xFFFFFFFFu;
constexpr uint64_t MaxStreamSize = 0xFFFFFFFFull;

QString FolderOf(const QFile* file) {
  return QFileInfo(file->fileName()).absolutePath();
}

}  // namespace

void ThrowStreamError(const char* message) {
  throw std::runtime_error(message);
}

// The bookkeeping for names, references, objects and layouts, kept apart from the stream so that a
// stream which only moves plain bytes never allocates it.
struct CStream::Tables {
  // A reference whose index has been read but whose object may not exist yet. `slot` is written in
  // FinalizeReadRefs, so it has to stay valid until then; a reference that goes away earlier must
  // be taken out with ForgetPendingReads. A null `requiredClass` accepts an object of any class.
  struct PendingRead {
    CReferenceBase* reference;
    CRefTarget** slot;
    uint32_t index;
    const CDataObjectRegBase* requiredClass;
  };

  // Maps an atom's id to its place in _atomTable plus one, since 0 in the stream means the null
  // atom.
  std::map<uint32_t, uint32_t> _atomIndex;
  std::vector<CAtom> _atomTable;
  // Each target with the stream position of the placeholder that FinalizeWriteRefs overwrites.
  std::vector<std::pair<CRefTarget*, uint32_t>> _pendingWrites;
  std::vector<PendingRead> _pendingReads;
  // References that have entries in _pendingReads.
  std::set<const CReferenceBase*> _pendingReaders;
  // Objects in the order written; the index by object is built from them only when a reference
  // asks for one (most saves hold few references but many objects).
  std::vector<const CDataObject*> _objectsWritten;
  std::unordered_map<const CDataObject*, uint32_t> _writtenIndex;
  // How many entries of _objectsWritten have been taken into _writtenIndex. It can exceed the size
  // of the index, because an object written twice has only one entry there.
  size_t _writtenIndexed = 0;
  // Chunked, so that a long file is not copied over and over while the list grows.
  std::deque<CDataObject*> _objectsRead;
  std::map<CAtom, CStoredLayout> _storedLayouts;
  // Last layout found; entries of _storedLayouts stay where they are, and none is ever removed.
  CAtom _lastStoredType;
  CStoredLayout* _lastStoredLayout = nullptr;
  std::set<const CDataObjectContentReg*> _usedClassLayouts;
  std::set<const CSmartStructRegBase*> _usedStructs;
  // The order of first use. The set beside it serves only to detect repeats, as it sorts by
  // address and so would give an order that changes between runs.
  std::vector<const CSmartStructRegBase*> _usedStructOrder;
  std::string _deviceError;
};

// Defined here, where Tables is complete, because the unique_ptr that owns the tables needs the
// full type to delete them.
CStream::CStream() = default;
CStream::~CStream() = default;

namespace {
template <class Tables>
[[gnu::noinline]] void MakeTables(std::unique_ptr<Tables>& tables) {
  // Kept out of line so that the inlined GetTables costs its callers only a test of the pointer.
  // The type is deduced, so this function need not name the nested struct.
  tables = std::make_unique<Tables>();
}
}  // namespace

// Inline: only this file asks for the tables, and readers do for every name and object they read.
inline CStream::Tables& CStream::GetTables() const {
  if (__builtin_expect(!_tables, 0)) MakeTables(_tables);
  return *_tables;
}

std::string CStream::GetDeviceError() const {
  return _tables ? _tables->_deviceError : std::string();
}

void CStream::SetDeviceError(const std::string& reason) {
  GetTables()._deviceError = reason;
}

// Answers 0 without creating the tables when nothing has needed them yet.
uint32_t CStream::GetAtomTableSize() const {
  return _tables ? static_cast<uint32_t>(_tables->_atomTable.size()) : 0;
}

uint32_t CStream::GetReadObjectCount() const {
  return _tables ? static_cast<uint32_t>(_tables->_objectsRead.size()) : 0;
}

std::map<CAtom, CStoredLayout>& CStream::StoredLayouts() {
  return GetTables()._storedLayouts;
}

const std::map<CAtom, CStoredLayout>& CStream::StoredLayouts() const {
  return GetTables()._storedLayouts;
}

void CStream::AddUsedClassLayout(const CDataObjectContentReg* layout) {
  GetTables()._usedClassLayouts.insert(layout);
}

bool CStream::IsClassLayoutUsed(const CDataObjectContentReg* layout) const {
  return _tables && _tables->_usedClassLayouts.count(layout) != 0;
}

const std::vector<const CSmartStructRegBase*>& CStream::UsedSmartStructLayouts() const {
  return GetTables()._usedStructOrder;
}

void CStream::Write(const void* data, size_t count) {
  if (!_writing || count == 0) return;
  // The sum is formed in 64 bits, as positions are 32-bit and would wrap. The check comes before
  // any byte is stored, so a refused write leaves buffer and position as they were.
  if (_position + static_cast<uint64_t>(count) > MaxStreamSize)
    ThrowStreamError("The data would exceed the 4 GiB limit of the file format.");
  if (!InMoveWindow(_position)) FlushOut();
  const size_t offset = _position - _bufferStart;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (offset == _buffer.size()) {
    // Appending: no zero-filling of the new room before it is overwritten.
    _buffer.insert(_buffer.end(), bytes, bytes + count);
  } else {
    // Overwrites bytes in the window, growing it only for the part that sticks out: with 10 bytes
    // buffered, 4 bytes at offset 8 grow it to 12 and replace the last two.
    if (_buffer.size() < offset + count) _buffer.resize(offset + count);
    std::memcpy(_buffer.data() + offset, data, count);
  }
  _dirty = true;
  _position += static_cast<uint32_t>(count);
  // Going back to overwrite, as FinalizeWriteRefs does, must not shorten the stream, so the length
  // only grows here.
  _length = std::max(_length, _position);
  if (_buffer.size() > _bufferLimit) FlushOut();
}

size_t CStream::Read(void* data, size_t count) {
  auto* out = static_cast<uint8_t*>(data);
  if (_mapped) {
    const size_t take = std::min<size_t>(count, GetRemaining());
    if (take > 0) std::memcpy(out, _mapped + _position, take);
    _position += static_cast<uint32_t>(take);
    // Callers that ignore the returned count can still find out later from this flag, as
    // ReadAtomTable does after its loop.
    if (take < count) _readPastEnd = true;
    return take;
  }
  size_t done = 0;
  while (done < count) {
    if (!InReadWindow()) {
      // A device that supplies bytes which still do not cover the position is at its end too.
      if (FillIn() == 0 || !InReadWindow()) {
        _readPastEnd = true;
        break;
      }
    }
    const size_t offset = _position - _bufferStart;
    // Takes what the present window still holds; a value that straddles its end is completed by
    // the next round after FillIn.
    const size_t take = std::min(count - done, _buffer.size() - offset);
    std::memcpy(out + done, _buffer.data() + offset, take);
    done += take;
    _position += static_cast<uint32_t>(take);
  }
  return done;
}

// Gives a view of the next `count` bytes without moving the position. Null means only that they do
// not lie together in memory: near the end of a window it is returned even when more data follows,
// so a caller needs Read as its fallback. The pointer into the buffer holds only until the window
// moves or changes.
const uint8_t* CStream::PeekBytes(size_t count) {
  if (_mapped) return GetRemaining() >= count ? _mapped + _position : nullptr;
  if (!InReadWindow() && (FillIn() == 0 || !InReadWindow())) return nullptr;
  const size_t offset = _position - _bufferStart;
  return _buffer.size() - offset >= count ? _buffer.data() + offset : nullptr;
}

void CStream::SetPosition(uint32_t position) {
  // The position right after the last byte is allowed, since appending starts there.
  if (position > _length) ThrowStreamError("A position lies beyond the end of the data.");
  _position = position;
  if (!_mapped && !InMoveWindow(position)) FlushOut();
}

void CStream::SkipBytes(uint32_t count) {
  // Added in 64 bits: 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits and pass as a valid
  // position.
  if (static_cast<uint64_t>(_position) + count > _length)
    ThrowStreamError("A value runs beyond the end of the data.");
  SetPosition(_position + count);
}

void CStream::CheckAvailable(uint64_t count, uint32_t minBytesEach) const {
  // Lets a reader refuse a damaged count before reserving memory for it. With 2 bytes each, a
  // count of 1000 needs 2000 remaining bytes; elements of 0 bytes are reckoned as 1, so that even
  // then the count is bounded by the data.
  if (count * std::max<uint64_t>(minBytesEach, 1) > GetRemaining())
    ThrowStreamError("A count is larger than the data that follows it.");
}

CStoredLayout* CStream::FindStoredLayout(const CAtom& type) {
  Tables& t = GetTables();
  if (t._lastStoredLayout && type == t._lastStoredType) return t._lastStoredLayout;
  auto it = t._storedLayouts.find(type);
  // A miss is not remembered, so a layout added afterwards is found by the next call.
  if (it == t._storedLayouts.end()) return nullptr;
  t._lastStoredType = type;
  t._lastStoredLayout = &it->second;
  return t._lastStoredLayout;
}

// True only on the first use of `layout`, which is also when it joins the ordered list.
bool CStream::AddUsedSmartStructLayout(const CSmartStructRegBase* layout) {
  Tables& t = GetTables();
  if (!t._usedStructs.insert(layout).second) return false;
  t._usedStructOrder.push_back(layout);
  return true;
}

CStream::CNesting::CNesting(CStream& stream) : _stream(stream) {
  if (++_stream._nesting > MaxValueNesting) {
    // The destructor does not run for an object whose constructor throws, so the level has to be
    // given back here.
    --_stream._nesting;
    ThrowStreamError("Values are nested too deeply.");
  }
}

// ---- atoms ----

void CStream::WriteAtom(const CAtom& atom) {
  Tables& t = GetTables();
  if (!_writing) return;
  uint32_t index = 0;
  if (!atom.IsNull()) {
    // The number is the table size before the atom is added, plus one: the first atom gets 1, the
    // second 2, and a repeated atom gets its earlier number again.
    auto [it, added] = t._atomIndex.try_emplace(atom.GetId(), static_cast<uint32_t>(t._atomTable.size() + 1));
    if (added) t._atomTable.push_back(atom);
    index = it->second;
  }
  WriteRaw(index);
}

void CStream::ReadAtom(CAtom& atom) {
  Tables& t = GetTables();
  uint32_t index = 0;
  ReadRaw(index);
  if (index == 0) {
    atom = CAtom::NullAtom;
    return;
  }
  // The table has to be read before this is called: while it is empty, every index but 0 is
  // refused. Index 1 names entry 0, so an index equal to the table size is still valid.
  if (index > t._atomTable.size()) ThrowStreamError("A name index lies beyond the name table.");
  atom = t._atomTable[index - 1];
}

void CStream::WriteAtomTable() {
  Tables& t = GetTables();
  WriteRaw(static_cast<uint32_t>(t._atomTable.size()));
  for (const CAtom& atom : t._atomTable) *this << atom.GetName();
}

void CStream::ReadAtomTable() {
  Tables& t = GetTables();
  uint32_t count = 0;
  ReadRaw(count);
  // Every entry takes at least its 0 unit.
  CheckAvailable(count, 2);
  t._atomTable.clear();
  t._atomTable.reserve(count);
  QString name;
  for (uint32_t i = 0; i < count; ++i) {
    *this >> name;
    t._atomTable.emplace_back(name);
  }
  if (_readPastEnd) ThrowStreamError("The name table is cut short.");
}

// ---- paths ----

void CStream::WritePath(const CAtom& path) {
  if (path.IsNull()) {
    WriteAtom(path);
    return;
  }
  const QFile* file = GetFile();
  if (!file) {
    WriteAtom(path);
    return;
  }
  // Stored relative to the folder of the file being written, so that file and target can be moved
  // together. Without a file there is no folder to relate to and the path is stored unchanged.
  const std::string relative = make_relative(FolderOf(file).toStdString(), path.GetName().toStdString());
  WriteAtom(CAtom(QString::fromStdString(relative)));
}

void CStream::ReadPath(CAtom& path) {
  ReadAtom(path);
  const QFile* file = GetFile();
  if (path.IsNull() || !file) return;
  // Undoes WritePath against the folder the file lies in now: "../maps/a.png" read from a file in
  // /work/scenes becomes /work/maps/a.png. A path stored as absolute keeps its place.
  path = CAtom(QDir::cleanPath(QDir(FolderOf(file)).absoluteFilePath(path.GetName())));
}

// ---- references and objects ----

void CStream::WriteRef(CRefTarget* target) {
  if (!target) {
    WriteRaw(NoObject);
    return;
  }
  if (!_writing) return;
  // The position is noted before the placeholder is written, so it points at the placeholder's
  // first byte. The object's index may not be known yet, as the object can be written later than
  // the references to it.
  GetTables()._pendingWrites.emplace_back(target, _position);
  WriteRaw(uint32_t(0));
}

void CStream::ReadRef(CReferenceBase* reference, CRefTarget** slot) {
  Tables& t = GetTables();
  uint32_t index = NoObject;
  ReadRaw(index);
  if (index == NoObject) return;
  t._pendingReads.push_back({reference, slot, index, nullptr});
  t._pendingReaders.insert(reference);
}

void CStream::ReadRefOfClass(CReferenceBase* reference, CRefTarget** slot,
                             const CDataObjectRegBase* requiredClass) {
  // A null reference queues nothing. Comparing the sizes keeps the class from being put on an
  // entry that belongs to an earlier reference.
  const size_t before = GetTables()._pendingReads.size();
  ReadRef(reference, slot);
  if (GetTables()._pendingReads.size() > before)
    GetTables()._pendingReads.back().requiredClass = requiredClass;
}

void CStream::ForgetPendingReads(const CReferenceBase* reference) {
  Tables& t = GetTables();
  // The set answers for references with nothing pending, which spares them the walk over the whole
  // list.
  if (t._pendingReaders.erase(reference) == 0) return;
  t._pendingReads.erase(
      std::remove_if(t._pendingReads.begin(), t._pendingReads.end(),
                     [&](const Tables::PendingRead& read) { return read.reference == reference; }),
      t._pendingReads.end());
}

void CStream::FinalizeWriteRefs() {
  Tables& t = GetTables();
  // Patching moves the position back to each placeholder, so the end is kept and restored for
  // whatever is written next.
  const uint32_t end = _position;
  for (const auto& [target, placeholder] : t._pendingWrites) {
    const CDataObject* object = target->GetObject();
    const int64_t index = object ? GetWrittenObjectIndex(object) : -1;
    SetPosition(placeholder);
    // A target without an object, or whose object was not written to this stream, is stored as a
    // null reference.
    WriteRaw(index < 0 ? NoObject : static_cast<uint32_t>(index));
  }
  t._pendingWrites.clear();
  SetPosition(end);
}

void CStream::FinalizeReadRefs() {
  Tables& t = GetTables();
  // Check everything first, so that a damaged file binds nothing.
  for (const Tables::PendingRead& read : t._pendingReads) {
    if (read.index >= t._objectsRead.size())
      ThrowStreamError("A reference names an object the file does not hold.");
    if (read.requiredClass && !t._objectsRead[read.index]->IsKindOf(read.requiredClass))
      ThrowStreamError("A reference names an object of the wrong class.");
  }
  // By now every index and class has been checked. The target is created on demand, put into the
  // slot and told of the reference that points to it.
  for (const Tables::PendingRead& read : t._pendingReads) {
    CRefTarget* target = t._objectsRead[read.index]->GetOrBuildRefTarget();
    *read.slot = target;
    target->RegisterRef(read.reference);
  }
  t._pendingReads.clear();
  t._pendingReaders.clear();
}

void CStream::SkipRef() {
  uint32_t index = 0;
  ReadRaw(index);
}

void CStream::OnObjectWritten(const CDataObject* object) {
  GetTables()._objectsWritten.push_back(object);
}

void CStream::OnObjectRead(CDataObject* object) {
  GetTables()._objectsRead.push_back(object);
}

// Takes in only the objects written since the last call, so calls may alternate with further
// writing. Objects written in the order A, B, A, C get A = 0, B = 1 and C = 2; one that was never
// written gives -1.
int64_t CStream::GetWrittenObjectIndex(const CDataObject* object) const {
  Tables& t = GetTables();
  if (t._writtenIndexed < t._objectsWritten.size()) {
    t._writtenIndex.reserve(t._objectsWritten.size());
    // An object written twice keeps the index of its first writing; later objects count only
    // distinct ones before them.
    for (; t._writtenIndexed < t._objectsWritten.size(); ++t._writtenIndexed)
      t._writtenIndex.emplace(t._objectsWritten[t._writtenIndexed],
                              static_cast<uint32_t>(t._writtenIndex.size()));
  }
  auto it = t._writtenIndex.find(object);
  return it == t._writtenIndex.end() ? -1 : it->second;
}

// ---- copying ----

void CStream::CopyData(CStream& destination, CStream& source, uint32_t from, uint32_t count) {
  constexpr size_t MaxPiece = 65536;
  if (static_cast<uint64_t>(from) + count > source.GetLength())
    ThrowStreamError("A copied range lies beyond the end of the data.");
  source.SetPosition(from);
  // Pieces go straight from the source's window to the destination; a copy within one stream
  // takes each piece aside first, since writing may move the window it lies in.
  std::vector<uint8_t> aside;
  if (source._mapped) {
    // The source's data lies whole in memory, where writing cannot move it.
    while (count > 0) {
      // The remaining count is compared as size_t, and no piece exceeds 65536 bytes, so the cast
      // back to 32 bits loses nothing.
      const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(count, MaxPiece));
      const uint8_t* bytes = source._mapped + source._position;
      source._position += piece;
      destination.Write(bytes, piece);
      count -= piece;
    }
    return;
  }
  while (count > 0) {
    if (!source.InReadWindow() && (source.FillIn() == 0 || !source.InReadWindow())) {
      source._readPastEnd = true;
      // A device failure and a plain end of data look alike to the loop; the recorded reason tells
      // them apart in the message.
      const std::string reason = source.GetDeviceError();
      if (!reason.empty()) throw std::runtime_error("The data could not be read while copying it: " + reason);
      ThrowStreamError("The data ended while copying it.");
    }
    const size_t offset = source._position - source._bufferStart;
    // The smallest of three limits: with 100000 bytes to copy and 70000 left in the window, the
    // pieces are 65536, then 4464, and the rest follows after a refill.
    const uint32_t piece =
        static_cast<uint32_t>(std::min<size_t>({count, source._buffer.size() - offset, MaxPiece}));
    const uint8_t* bytes = source._buffer.data() + offset;
    if (&destination == &source) {
      aside.assign(bytes, bytes + piece);
      bytes = aside.data();
    }
    source._position += piece;
    destination.Write(bytes, piece);
    count -= piece;
  }
}

// ---- texts ----

namespace {

void WriteUnits(CStream& stream, const char16_t* units, size_t count) {
  stream.Write(units, count * sizeof(char16_t));
  stream.WriteRaw(char16_t(0));
}

// Reads 16-bit units up to a 0 unit or the end of the data, handing each to `append`.
template <class Append>
void ReadUnits(CStream& stream, Append append) {
  // Running out of data ends the text like a 0 unit does, without an exception; the units read so
  // far are kept.
  char16_t unit = 0;
  while (stream.Read(&unit, sizeof unit) == sizeof unit && unit != 0) append(unit);
}

}  // namespace

CStream& operator<<(CStream& stream, const std::wstring& text) {
  std::u16string units;
  units.reserve(text.size());
  for (wchar_t c : text) {
    const uint32_t code = static_cast<uint32_t>(c);
    // Characters above 0xFFFF become two units: 0x1F600 less 0x10000 is 0xF600, whose upper bits
    // 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00. Values above 0x10FFFF have no
    // such pair and are replaced by 0xFFFD.
    if (code > 0xFFFF && code <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code > 0xFFFF ? 0xFFFD : code));
    }
  }
  WriteUnits(stream, units.data(), units.size());
  return stream;
}

CStream& operator>>(CStream& stream, std::wstring& text) {
  text.clear();
  ReadUnits(stream, [&](char16_t unit) { text.push_back(static_cast<wchar_t>(unit)); });
  return stream;
}

CStream& operator<<(CStream& stream, const QString& text) {
  // Same bytes as going through ConvertQStringToWString: the text ends at its first 0 character.
  int size = text.indexOf(QChar(0));
  if (size < 0) size = text.size();
  WriteUnits(stream, reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(size));
  return stream;
}

CStream& operator>>(CStream& stream, QString& text) {
  text.clear();
  ReadUnits(stream, [&](char16_t unit) { text.append(QChar(unit)); });
  return stream;
}

CStream& operator<<(CStream& stream, const std::string& text) {
  // The extra byte is the terminating 0 that c_str() guarantees, and the matching reader stops at
  // it.
  stream.Write(text.c_str(), text.size() + 1);
  return stream;
}

CStream& operator>>(CStream& stream, std::string& text) {
  text.clear();
  char c = 0;
  while (stream.Read(&c, 1) == 1 && c != 0) text.push_back(c);
  return stream;
}
