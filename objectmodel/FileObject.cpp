#include "objectmodel/FileObject.h"

#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/SmartStructReg.h"
#include "objectmodel/Stream.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UnrecordedErasures.h"
#include "objectmodel/internal/AtomicFileReplace.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <stdexcept>

POM_DATA_OBJECT_CLASS(CFileObject, CDataObject, "File Object", CDataObjectRegBase::FlagNoUndo, "");

namespace {

struct UpgradeStep {
  int order;
  CFileObject::UpgradeFunction function;
};

// Built on first use: steps register themselves during static initialisation of other files.
std::vector<UpgradeStep>& UpgradeSteps() {
  static std::vector<UpgradeStep> steps;
  return steps;
}

// An object record is at least its class and its child count.
constexpr uint32_t MinRecordBytes = 8;
// How far ahead of a record, and over how many bytes, its reader asks for the stream's bytes.
constexpr uintptr_t PrefetchDistance = 4096;
constexpr uintptr_t PrefetchSpan = 512;

[[noreturn]] void ThrowLoadError(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

bool IsReferenced(const CDataObject* object) {
  const CRefTarget* target = object->GetRefTarget();
  return target && !target->GetRefs().empty();
}

}  // namespace

CFileObject::CFileObject() {
  MakeDocumentRoot();
  SetUndoSuspended(true);
  SetName(CAtom("Scene"));
  SetUndoSuspended(false);
}

CFileObject::~CFileObject() = default;

bool CFileObject::RegisterUpgradeStep(int order, UpgradeFunction upgrade) {
  if (!upgrade) return true;
  std::vector<UpgradeStep>& steps = UpgradeSteps();
  for (const UpgradeStep& step : steps)
    if (step.function == upgrade) return true;
  // After every step of the same or a lower order: equal orders keep their registration order.
  const auto place = std::upper_bound(steps.begin(), steps.end(), order,
                                      [](int value, const UpgradeStep& step) { return value < step.order; });
  steps.insert(place, UpgradeStep{order, upgrade});
  return true;
}

void CFileObject::UnregisterUpgradeStep(UpgradeFunction upgrade) {
  std::vector<UpgradeStep>& steps = UpgradeSteps();
  steps.erase(std::remove_if(steps.begin(), steps.end(),
                             [upgrade](const UpgradeStep& step) { return step.function == upgrade; }),
              steps.end());
}

std::vector<CFileObject::UpgradeFunction> CFileObject::GetUpgradeSteps() {
  std::vector<UpgradeFunction> functions;
  for (const UpgradeStep& step : UpgradeSteps()) functions.push_back(step.function);
  return functions;
}

void CFileObject::SetLoading(bool loading) {
  if (loading)
    AddObjectFlags(ObjectFlagDocumentLoading);
  else
    RemoveObjectFlags(ObjectFlagDocumentLoading);
}

void CFileObject::SetUndoSuspended(bool suspended) {
  if (suspended)
    AddObjectFlags(ObjectFlagUndoSuspended);
  else
    RemoveObjectFlags(ObjectFlagUndoSuspended);
}

bool CFileObject::IsModified() const {
  return CUndoRedoManager::Get()->IsModified(this);
}

bool CFileObject::VersionNumberIsStrictlyPreviousTo(short year, short package, short minor, short wip) const {
  return _version.IsStrictlyPreviousTo(year, package, minor, wip);
}

bool CFileObject::VersionNumberIsEqualToCurrentCurrentVersionNumber() const {
  return _version.IsSameVersionAs(VersionNumber::Current());
}

// ---- saving ----

bool CFileObject::Save(const QString& path, CDataObject* object, bool useSaveClasses, bool keepModified) {
  _lastSaveError.clear();
  try {
    if (!WriteFile(path, object, useSaveClasses)) return false;
  } catch (const std::exception& error) {
    // A write the device refused, a document beyond the format's 4 GiB: the scratch files are gone
    // with their objects and the target is untouched.
    _lastSaveError = QStringLiteral("Could not save %1: %2").arg(path, QString::fromStdString(error.what()));
    return false;
  }
  // Scratch files of this document that a save killed before its end left behind. One last
  // modified before this process started belongs to no save of this process, and a save running in
  // another process keeps modifying its file, so only those are removed.
  CAtomicFileReplace::RemoveStaleScratchFiles(path,
                                              {QStringLiteral("pomInverted"), QStringLiteral("pomFinal")},
                                              CAtomicFileReplace::ProcessStartTime());
  if (!keepModified) CUndoRedoManager::Get()->OnFileSaved(this);
  return true;
}

bool CFileObject::WriteFile(const QString& path, CDataObject* object, bool useSaveClasses) {
  // The objects are written first, because they decide which names and layouts the tables hold;
  // the final file then takes the tables in front and the objects after them. Both files lie beside
  // the target, so that paths stored relative to the file being written are relative to the target's
  // folder, and so that the final file can be renamed over the target.
  std::unique_ptr<QTemporaryFile> scratch =
      CAtomicFileReplace::OpenScratch(path, "pomInverted", _lastSaveError);
  if (!scratch) return false;
  CAtomicFileReplace target(path);
  {
    CFileStream first(scratch.get(), true, false);
    if (object)
      SaveHierarchyFromObject(first, object, useSaveClasses);
    else
      SaveChildrenRec(first, this, useSaveClasses);
    const uint32_t objectsEnd = first.GetPosition();
    CDataObjectContentRegManager::Get()->Write(first);
    CSmartStructRegManager::Get()->Write(first);
    const uint32_t layoutsEnd = first.GetPosition();
    first.WriteAtomTable();
    const uint32_t atomsEnd = first.GetPosition();
    VersionNumber::SaveVersionNumber(first);
    const uint32_t headerEnd = first.GetPosition();
    first.FinalizeWriteRefs();
    first.FlushOut();

    if (!target.Open()) {
      _lastSaveError = target.Error();
      return false;
    }
    CFileStream second(target.File(), true, false);
    CStream::CopyData(second, first, atomsEnd, headerEnd - atomsEnd);
    CStream::CopyData(second, first, layoutsEnd, atomsEnd - layoutsEnd);
    CStream::CopyData(second, first, objectsEnd, layoutsEnd - objectsEnd);
    CStream::CopyData(second, first, 0, objectsEnd);
    second.FlushOut();
  }
  if (!target.Commit()) {
    _lastSaveError = target.Error();
    return false;
  }
  return true;
}

void CFileObject::WriteRecord(CStream& stream, CDataObject* object, CDataObjectRegBase* registration,
                              bool useSaveClasses) {
  registration->Write(stream);
  object->WriteAsSpecifiedClass(stream, registration);
  stream.OnObjectWritten(object);
  SaveChildrenRec(stream, object, useSaveClasses);
}

void CFileObject::SaveHierarchyFromObject(CStream& stream, CDataObject* object, bool useSaveClasses) {
  stream.WriteRaw(uint32_t(1));
  WriteRecord(stream, object, useSaveClasses ? object->GetPOANSaveClassReg() : object->DataObjectRegVirtual(),
              useSaveClasses);
}

void CFileObject::SaveChildrenRec(CStream& stream, CDataObject* object, bool useSaveClasses) {
  const uint32_t countPosition = stream.GetPosition();
  const uint32_t count = object->GetChildCount();
  stream.WriteRaw(count);
  uint32_t written = 0;
  for (CDataObject* child : object->GetChildren()) {
    CDataObjectRegBase* registration =
        useSaveClasses ? child->GetPOANSaveClassReg() : child->DataObjectRegVirtual();
    if (registration->HasAnyFlag(CDataObjectRegBase::FlagNotStored)) continue;
    if (child->GetObjectFlags() & ObjectFlagNotStored) continue;
    if (registration->HasAnyFlag(CDataObjectRegBase::FlagStoredWhileReferenced) && !IsReferenced(child))
      continue;
    WriteRecord(stream, child, registration, useSaveClasses);
    ++written;
  }
  if (written != count) {
    const uint32_t end = stream.GetPosition();
    stream.SetPosition(countPosition);
    stream.WriteRaw(written);
    stream.SetPosition(end);
  }
}

// ---- loading ----

void CFileObject::LoadVersionNumber(CStream& stream) {
  const uint32_t start = stream.GetPosition();
  VersionNumber read{-100, -100, -100, -100, 0};
  if (stream.GetRemaining() >= 10)
    VersionNumber::LoadVersionNumber(stream, read.year, read.package, read.minor, read.wip, read.platform);
  if (read.IsValidHeader()) {
    _version = read;
    return;
  }
  // Ten bytes that fail the range test are the start of a file from before version headers.
  _version = VersionNumber::Headerless();
  stream.SetPosition(start);
}

void CFileObject::Load(CStream& stream, CDataObject* parent) {
  CDataObject* const root = parent ? parent : this;
  const VersionNumber previousVersion = _version;
  std::vector<CDataObject*> attached;
  SetLoading(true);
  try {
    LoadVersionNumber(stream);
    stream.ReadAtomTable();
    CDataObjectContentRegManager::Get()->Read(stream, CAtom::NullAtom);
    CSmartStructRegManager::Get()->Read(stream);
    stream.SetHasStoredLayouts(true);
    LoadChildren(stream, root, 0, &attached);
    stream.FinalizeReadRefs();
  } catch (...) {
    // Nothing of a file that fails stays in the tree.
    for (auto it = attached.rbegin(); it != attached.rend(); ++it) (*it)->Destroy();
    _version = previousVersion;
    SetLoading(false);
    throw;
  }
  SetLoading(false);
  OnObjectLoaded();
}

void CFileObject::LoadHierarchyRec(CStream& stream, CDataObject* parent) {
  LoadChildren(stream, parent, 0, nullptr);
}

void CFileObject::LoadChildren(CStream& stream, CDataObject* parent, int depth,
                               std::vector<CDataObject*>* attached) {
  if (depth > MaxObjectDepth) ThrowLoadError(QStringLiteral("The file nests objects too deeply."));
  uint32_t count = 0;
  stream.ReadRaw(count);
  stream.CheckAvailable(count, MinRecordBytes);
  // Siblings are mostly of one class: the last class found and checked is kept.
  CDataObjectRegBase* const documentClass = count > 0 ? CFileObject::ClassReg() : nullptr;
  CAtom checkedAtom;
  CDataObjectRegBase* checked = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    // Records lie one after the other: the bytes a little ahead are asked for from memory now, so
    // that they are at hand when their record is read (a mapped file's pages are scattered, which
    // the processor's own fetching ahead does not follow).
    if (const uint8_t* bytes = stream.PeekBytes(0)) {
      const uintptr_t ahead = reinterpret_cast<uintptr_t>(bytes) + PrefetchDistance;
      for (uintptr_t line = 0; line < PrefetchSpan; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(ahead + line));
    }
    CAtom classAtom;
    CDataObjectRegBase::Read(stream, classAtom);
    CDataObjectRegBase* registration = checked;
    if (!checked || classAtom != checkedAtom) {
      registration = CDataObjectRegBase::GetDataObjectReg(classAtom);
      if (!registration)
        ThrowLoadError(
            QStringLiteral("The file holds an object of the unknown class \"%1\".").arg(classAtom.GetName()));
      // A document root inside a document would be its own document.
      if (documentClass->IsChild(registration))
        ThrowLoadError(QStringLiteral("The file holds a document root inside the document."));
      checked = registration;
      checkedAtom = classAtom;
    }
    CDataObject* object = registration->CreateObject();
    try {
      object->Read(stream);
      if (stream.HasReadPastEnd()) ThrowLoadError(QStringLiteral("The file is cut short."));
    } catch (...) {
      registration->DestroyObject(object);
      throw;
    }
    stream.NoteReadPosition();
    object->ChangeParent(parent);
    if (attached) attached->push_back(object);
    object->OnObjectLoaded();
    stream.OnObjectRead(object);
    LoadChildren(stream, object, depth + 1, nullptr);
    object->OnChildrenLoaded();
  }
  if (stream.HasReadPastEnd()) ThrowLoadError(QStringLiteral("The file is cut short."));
}

void CFileObject::NotifyFileLoaded() {
  CDataObject::NotifyFileLoaded();
  // A document with nothing to undo is being opened: its history starts after the load (the
  // opening command keeps no undo step), so what the upgrades erase is not recorded for undo. Those
  // records would write out every converted object of an older document, only to be thrown away.
  const CUnrecordedErasures erasures(CUndoRedoManager::Get()->CanUndo(this) ? nullptr : this);
  // Over a copy, so that a step registering another cannot disturb the walk.
  for (UpgradeFunction upgrade : GetUpgradeSteps()) upgrade(*this);
}

// ---- queries and teardown ----

CDataObject* CFileObject::GetObjectFromFullName(const QString& fullName) const {
  QStringList segments = fullName.split(QLatin1Char('/'));
  if (!segments.isEmpty() && segments.last().isEmpty()) segments.removeLast();
  const CDataObject* current = this;
  for (const QString& segment : segments) {
    const CAtom name(segment);
    const CDataObject* found = nullptr;
    for (const CDataObject* child : current->GetChildren()) {
      if (child->GetName() == name) {
        found = child;
        break;
      }
    }
    if (!found) return nullptr;
    current = found;
  }
  return const_cast<CDataObject*>(current);
}

void CFileObject::Destroy() {
  for (CDataObject* owned : _ownedObjects) owned->Destroy();
  _ownedObjects.clear();
  CUndoRedoManager::Get()->OnFileClosed(this);
  SetUndoSuspended(true);
  RecClearAllRefs();
  NotifyPreDeletionThenDeletion(false);
  CDataObject::Destroy();
}
