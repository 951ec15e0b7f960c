/*
 * Writes, reads and destroys the object behind an owning pointer without knowing its class at
 * compile time; the smart-struct registration supplies creation, member access and destruction.
 * The class atom goes first in the stream, and on reading it selects the registration that does
 * the rest. Undo records take a shorter path: no layout table is filled and no pending bindings
 * need dropping.
 */
#include "objectmodel/SmartPointer.h"

#include "objectmodel/AccessorStatic.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/SmartPointerSerializer.h"
#include "objectmodel/SmartStructReg.h"
#include "objectmodel/Stream.h"

#include <QString>

#include <stdexcept>

namespace smartpointer {

namespace {

// A class name as the user knows it: the type atom without its "class " prefix.
QString ClassName(const CAtom& typeAtom) {
  QString name = typeAtom.GetName();
  if (name.startsWith(QLatin1String("class "))) name.remove(0, 6);
  return name;
}

// Compares registrations by address, beginning with the class itself, so a class counts as derived
// from itself.
bool DerivesFrom(const CSmartStructRegBase* registration, const CSmartStructRegBase& base) {
  // Registration chains are short; the bound only guards against a damaged registry.
  for (int depth = 0; registration && depth < 64; registration = registration->GetParent(), ++depth)
    if (registration == &base) return true;
  return false;
}

}  // namespace

void WritePointee(CStream& stream, const CSmartStructRegBase* registration, const void* pointee) {
  if (!registration) {
    // The null atom is the whole stored value; ReadPointee stops at it and reads no members.
    stream << CAtom::NullAtom;
    return;
  }
  // Undo records read members without stored layouts: only files need the table.
  if (!stream.IsUndoChunk()) registration->UpdateSmartStructs(stream);
  // The class must precede the members, because the reader needs it to create the object they go
  // into.
  stream << registration->GetTypeAtom();
  registration->WriteMembers(stream, pointee);
}

void* ReadPointee(CStream& stream, const CSmartStructRegBase& base, const char* pointerName) {
  CAtom stored;
  stream >> stored;
  if (stored.IsNull()) return nullptr;
  CSmartStructRegBase* registration = CSmartStructRegManager::Get()->FindSmartStructReg(stored);
  if (!registration)
    throw std::runtime_error(QStringLiteral("The file holds a \"%1\" of the unknown class \"%2\".")
                                 .arg(QString::fromUtf8(pointerName), ClassName(stored))
                                 .toStdString());
  if (!DerivesFrom(registration, base))
    throw std::runtime_error(
        QStringLiteral("The file holds a \"%1\" of class \"%2\", which is not a %3.")
            .arg(QString::fromUtf8(pointerName), ClassName(stored), ClassName(base.GetTypeAtom()))
            .toStdString());
  // Outside the try block: if creation throws, there is no value yet to clean up.
  void* pointee = registration->CreateValue();
  try {
    registration->ReadMembers(stream, pointee);
  } catch (...) {
    // Must come before DestroyValue: it finds the references through the pointee's members, and
    // the stream may still hold bindings to them.
    ForgetPendingReads(stream, *registration, pointee);
    registration->DestroyValue(pointee);
    throw;
  }
  return pointee;
}

void DestroyPointee(const CSmartStructRegBase* registration, void* pointee) {
  // Expects the registration of the pointee's own class, not of a base, which is why CSmartPointer
  // passes SmartStructRegVirtual().
  registration->DestroyValue(pointee);
}

void ForgetPendingReads(CStream& stream, const CSmartStructRegBase& registration, void* pointee) {
  // Undo records bind references as they read them: nothing waits.
  if (stream.IsUndoChunk()) return;
  // Each registration lists only its own members, so the walk up the parents is what reaches
  // inherited references.
  for (const CSmartStructRegBase* level = &registration; level; level = level->GetParent()) {
    for (const CMemberAtomBase* member : level->GetOwnMembers()) {
      const CAccessorStaticBase* accessor = member->GetAccessorStatic();
      if (!accessor || !accessor->IsReferenceKind()) continue;
      if (CReferenceBase* reference = accessor->GetReferenceBase(member->GetPtr(pointee)))
        stream.ForgetPendingReads(reference);
    }
  }
}

}  // namespace smartpointer
