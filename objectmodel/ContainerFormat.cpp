// Reader and writer of the container file format's layout tables and member values: the class
// layouts and smart-struct layouts a file uses, and the members of objects and struct values.
#include "objectmodel/DataObjectContentReg.h"

#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/SerializeConversionManager.h"
#include "objectmodel/SerializerSmartStruct.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/SmartStructReg.h"
#include "objectmodel/Stream.h"

#include <QString>

#include <cstdint>

namespace {

// Deepest nesting of derived classes the class-layout table may hold.
constexpr int MaxClassNesting = 256;
// Every member description is two atoms.
constexpr uint32_t MemberDescriptionBytes = 8;

// Members written to files: stored, and with a serializer.
bool IsInFiles(const CMemberAtomBase& member) {
  return !member.HasAnyFlag(CMemberAtomBase::FlagNotStored) && member.GetSerializer();
}

// Members written to undo records: recorded for undo, or kept in records despite that.
bool IsInUndoRecords(const CMemberAtomBase& member) {
  return member.GetSerializer() && (!member.HasAnyFlag(CMemberAtomBase::FlagNoUndo) ||
                                    member.HasAnyFlag(CMemberAtomBase::FlagKeptInUndoRecords));
}

bool IsStreamed(const CMemberAtomBase& member, const CStream& stream) {
  return stream.IsUndoChunk() ? IsInUndoRecords(member) : IsInFiles(member);
}

// Reads a member list: the count, then (name, stored type name) pairs.
void ReadMemberList(CStream& stream, CStoredLayout& layout) {
  uint32_t count = 0;
  stream.ReadRaw(count);
  stream.CheckAvailable(count, MemberDescriptionBytes);
  layout.members.resize(count);
  for (auto& [name, type] : layout.members) stream >> name >> type;
}

// The stored members of `stored` matched with the members of `present` (a class or struct
// layout), worked out on the first value read with this pair.
const std::vector<CStoredLayout::CResolvedMember>& Resolve(CStoredLayout& stored,
                                                           const CMemberLayout& present) {
  for (const auto& [layout, members] : stored.resolved)
    if (layout == &present) return members;
  std::vector<CStoredLayout::CResolvedMember> members;
  members.reserve(stored.members.size());
  for (const auto& [name, type] : stored.members) {
    CAtom typeName = type;
    CSerializerStaticBase* serializer = CSerializerStaticBase::GetSerializerStaticByName(typeName);
    members.push_back({present.GetMemberData(name), serializer, typeName});
  }
  stored.resolved.emplace_back(&present, std::move(members));
  return stored.resolved.back().second;
}

// Reads one stored value into its present member of `object`, or converts or skips it, by the
// matching rules of the tolerant reader.
void ReadStoredMember(CStream& stream, const std::pair<CAtom, CAtom>& storedMember,
                      const CStoredLayout::CResolvedMember& resolved, void* object, CDataObject* dataObject) {
  CSerializerStaticBase* stored = resolved.stored;
  if (CMemberAtomBase* member = resolved.member) {
    CSerializerStaticBase* present = member->GetSerializer();
    void* place = member->GetPtr(object);
    if (stored && stored == present) {
      present->Read(place, stream);
      return;
    }
    if (present && CSerializeConversionManager::Serialize(resolved.storedType, present, stream, place))
      return;
  } else if (stored && dataObject) {
    dataObject->ReadObsoleteMember(std::make_pair(storedMember.first, resolved.storedType), stored, stream);
    return;
  }
  if (!stored)
    throw std::runtime_error(QStringLiteral("A stored value has the unknown type \"%1\".")
                                 .arg(storedMember.second.GetName())
                                 .toStdString());
  stored->Skip(stream);
}

// Reads the values of the stored members of `stored` into `object`, whose present layout is
// `present`.
void ReadStoredMembers(CStream& stream, CStoredLayout& stored, const CMemberLayout& present, void* object,
                       CDataObject* dataObject) {
  const auto& resolved = Resolve(stored, present);
  for (size_t i = 0; i < resolved.size(); ++i)
    ReadStoredMember(stream, stored.members[i], resolved[i], object, dataObject);
}

CStoredLayout& FindStoredLayout(CStream& stream, const CAtom& typeAtom) {
  CStoredLayout* stored = stream.FindStoredLayout(typeAtom);
  if (!stored)
    throw std::runtime_error(QStringLiteral("The file holds a value of %1 but no layout for it.")
                                 .arg(typeAtom.GetName())
                                 .toStdString());
  return *stored;
}

// The tolerant reader of one stored class layout and, first, of its stored ancestors. `depth`
// counts the ancestors visited, so that a parent chain that loops in a damaged file ends.
void ReadStoredClass(CStream& stream, const CDataObjectContentReg& present, CStoredLayout& stored,
                     CDataObjectBase* object, size_t depth) {
  if (!stored.parent.IsNull()) {
    if (depth + 1 > stream.StoredLayouts().size()) ThrowStreamError("The class table of the file loops.");
    if (!stored.parentLayout) stored.parentLayout = &FindStoredLayout(stream, stored.parent);
    ReadStoredClass(stream, present, *stored.parentLayout, object, depth + 1);
  }
  ReadStoredMembers(stream, stored, present, object, static_cast<CDataObject*>(object));
}

void WriteClassEntry(CStream& stream, const CDataObjectContentReg& layout) {
  if (!stream.IsClassLayoutUsed(&layout)) return;
  stream << layout.GetTypeAtom();
  uint32_t count = 0;
  for (const CMemberAtomBase* member : layout.GetOwnMembers()) count += IsInFiles(*member) ? 1 : 0;
  stream.WriteRaw(count);
  for (const CMemberAtomBase* member : layout.GetOwnMembers()) {
    if (!IsInFiles(*member)) continue;
    stream << member->GetNameAtom() << member->GetSerializer()->GetNameAtom();
    member->GetSerializer()->UpdateSmartStructs(stream);
  }
  for (const CDataObjectContentReg* child : layout.GetChildren()) WriteClassEntry(stream, *child);
  stream.WriteRaw(uint32_t(0));
}

void ReadClassList(CStream& stream, const CAtom& parent, int nesting) {
  if (nesting > MaxClassNesting) ThrowStreamError("The class table of the file nests too deeply.");
  for (;;) {
    CAtom classAtom;
    stream >> classAtom;
    if (stream.HasReadPastEnd()) ThrowStreamError("The class table of the file is cut short.");
    if (classAtom.IsNull()) return;
    auto [it, added] = stream.StoredLayouts().try_emplace(classAtom);
    if (!added)
      throw std::runtime_error(
          QStringLiteral("The class %1 is listed twice in the file.").arg(classAtom.GetName()).toStdString());
    it->second.parent = parent;
    ReadMemberList(stream, it->second);
    ReadClassList(stream, classAtom, nesting + 1);
  }
}

// Struct names written by other platforms, mapped onto this one's type atoms.
CAtom NormaliseStructName(const CAtom& stored) {
  QString name = stored.GetName();
  name.replace(QLatin1String("std::__1::"), QLatin1String("std::"));
  name.replace(QLatin1String("std::__cxx11::"), QLatin1String("std::"));
  name.replace(QLatin1String("<"), QLatin1String("<class "));
  name.replace(QLatin1String("<class class "), QLatin1String("<class "));
  return CAtom(name);
}

// Own members of a struct that values carry.
uint32_t CountStructMembers(const CSmartStructRegBase& layout) {
  uint32_t count = 0;
  for (const CMemberAtomBase* member : layout.GetOwnMembers()) count += member->GetSerializer() ? 1 : 0;
  return count;
}

bool MatchesPresent(const CStoredLayout& stored, const CSmartStructRegBase& present) {
  if (stored.members.size() != CountStructMembers(present)) return false;
  size_t i = 0;
  for (const CMemberAtomBase* member : present.GetOwnMembers()) {
    if (!member->GetSerializer()) continue;
    const auto& [name, type] = stored.members[i++];
    if (name != member->GetNameAtom() || type != member->GetSerializer()->GetNameAtom()) return false;
  }
  return true;
}

}  // namespace

// ---- data-object classes ----

void CDataObjectBase::Write(CStream& stream) const {
  DataObjectContentRegVirtual()->WriteMembers(stream, this);
}

void CDataObjectBase::Read(CStream& stream) {
  DataObjectContentRegVirtual()->ReadMembers(stream, this);
}

void CDataObjectBase::WriteAsSpecifiedClass(CStream& stream, const CDataObjectRegBase* registration) const {
  registration->GetLayout()->WriteMembers(stream, this);
}

void CDataObjectRegBase::Write(CStream& stream) const {
  stream << GetTypeAtom();
}

void CDataObjectRegBase::Read(CStream& stream, CAtom& classAtom) {
  stream >> classAtom;
}

void CDataObjectContentReg::WriteMembers(CStream& stream, const CDataObjectBase* object) const {
  stream.AddUsedClassLayout(this);
  if (const CDataObjectContentReg* parent = GetParent()) parent->WriteMembers(stream, object);
  for (const CMemberAtomBase* member : GetOwnMembers())
    if (IsStreamed(*member, stream)) member->GetSerializer()->Write(member->GetPtr(object), stream);
}

void CDataObjectContentReg::ReadMembers(CStream& stream, CDataObjectBase* object) const {
  // The object's name may change behind the accessors.
  CDataObject::InvalidateChildNameIndexes();
  if (stream.HasStoredLayouts()) {
    ReadMembers(stream, GetTypeAtom(), object);
    return;
  }
  if (const CDataObjectContentReg* parent = GetParent()) parent->ReadMembers(stream, object);
  for (const CMemberAtomBase* member : GetOwnMembers())
    if (IsStreamed(*member, stream)) member->GetSerializer()->Read(member->GetPtr(object), stream);
}

void CDataObjectContentReg::ReadMembers(CStream& stream, const CAtom& storedClass,
                                        CDataObjectBase* object) const {
  CDataObject::InvalidateChildNameIndexes();
  ReadStoredClass(stream, *this, FindStoredLayout(stream, storedClass), object, 0);
}

void CDataObjectContentRegManager::Write(CStream& stream) const {
  for (const CDataObjectContentReg* root : GetRoots()) WriteClassEntry(stream, *root);
  stream.WriteRaw(uint32_t(0));
}

void CDataObjectContentRegManager::Read(CStream& stream, const CAtom& parent) const {
  ReadClassList(stream, parent, 0);
}

// ---- smart structs ----

bool SmartStructStoredLayoutsIdentical(CStream& stream, const CSmartStructRegBase& layout) {
  if (!stream.HasStoredLayouts()) return true;
  for (const CSmartStructRegBase* level = &layout; level; level = level->GetParent()) {
    auto it = stream.StoredLayouts().find(level->GetTypeAtom());
    if (it == stream.StoredLayouts().end() || !it->second.identical) return false;
  }
  return true;
}

void CSmartStructRegBase::UpdateSmartStructs(CStream& stream) const {
  if (const CSmartStructRegBase* parent = GetParent()) parent->UpdateSmartStructs(stream);
  // A struct already entered has had its members visited (this also ends self-nesting types).
  if (!stream.AddUsedSmartStructLayout(this)) return;
  for (const CMemberAtomBase* member : GetOwnMembers())
    if (member->GetSerializer()) member->GetSerializer()->UpdateSmartStructs(stream);
}

void CSmartStructRegBase::WriteMembers(CStream& stream, const void* value) const {
  if (const CSmartStructRegBase* parent = GetParent()) parent->WriteMembers(stream, value);
  for (const CMemberAtomBase* member : GetOwnMembers())
    if (member->GetSerializer()) member->GetSerializer()->Write(member->GetPtr(value), stream);
}

void CSmartStructRegBase::ReadMembers(CStream& stream, void* value) const {
  if (const CSmartStructRegBase* parent = GetParent()) parent->ReadMembers(stream, value);
  if (!stream.HasStoredLayouts()) {
    for (const CMemberAtomBase* member : GetOwnMembers())
      if (member->GetSerializer()) member->GetSerializer()->Read(member->GetPtr(value), stream);
    return;
  }
  ReadStoredMembers(stream, FindStoredLayout(stream, GetTypeAtom()), *this, value, nullptr);
}

void CSmartStructRegManager::Write(CStream& stream) const {
  const auto& used = stream.UsedSmartStructLayouts();
  stream.WriteRaw(static_cast<uint32_t>(used.size()));
  for (const CSmartStructRegBase* layout : used) {
    stream << layout->GetTypeAtom();
    stream.WriteRaw(CountStructMembers(*layout));
    for (const CMemberAtomBase* member : layout->GetOwnMembers())
      if (member->GetSerializer()) stream << member->GetNameAtom() << member->GetSerializer()->GetNameAtom();
  }
}

void CSmartStructRegManager::Read(CStream& stream) const {
  uint32_t count = 0;
  stream.ReadRaw(count);
  // An entry is at least its name and its member count.
  stream.CheckAvailable(count, 8);
  std::vector<std::pair<CStoredLayout*, const CSmartStructRegBase*>> identical;
  for (uint32_t i = 0; i < count; ++i) {
    CAtom stored;
    stream >> stored;
    const CAtom atom = NormaliseStructName(stored);
    auto [it, added] = stream.StoredLayouts().try_emplace(atom);
    if (!added || atom.IsNull())
      throw std::runtime_error(
          QStringLiteral("The struct %1 is listed twice in the file.").arg(atom.GetName()).toStdString());
    CStoredLayout& layout = it->second;
    ReadMemberList(stream, layout);
    const CSmartStructRegBase* present = FindSmartStructReg(atom);
    if (present && MatchesPresent(layout, *present)) {
      layout.identical = true;
      identical.emplace_back(&layout, present);
    }
  }
  if (stream.HasReadPastEnd()) ThrowStreamError("The struct table of the file is cut short.");
  // A struct is copied as a block only when every member allows it on this stream; members that
  // are structs depend on their own marks, so clear marks until none changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& [layout, present] : identical) {
      if (!layout->identical) continue;
      for (const CMemberAtomBase* member : present->GetOwnMembers()) {
        if (member->GetSerializer() && !member->GetSerializer()->CanCopyAsBlock(stream)) {
          layout->identical = false;
          changed = true;
          break;
        }
      }
    }
  }
}
