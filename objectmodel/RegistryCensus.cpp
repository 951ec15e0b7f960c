/*
 * Walks the object registry and collects a line of text for each problem, going on wherever it can
 * so that one run shows as many as possible. A class first has its registration, layout and parent
 * compared, then its members checked along the chain of parent layouts. Last, real objects are
 * made through the registration, to compare what they answer with the registry and to send one
 * through its undo record. Smart structs only have their layout looked up.
 */
#include "objectmodel/RegistryCensus.h"

#include "objectmodel/AccessorStatic.h"
#include "objectmodel/Chunk.h"
#include "objectmodel/ClassRegManager.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectContentReg.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectOrSmartStructRegAtom.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/ObjectIcon.h"
#include "objectmodel/SmartStructReg.h"

#include <cstring>

std::vector<QString> FindRegistryProblems(const std::set<QString>& deliberatelyHidden) {
  std::vector<QString> problems;
  CDataObjectContentRegManager* manager = CDataObjectContentRegManager::Get();
  // An incomplete registry is reported but does not end the run, so later lines may only be
  // consequences of this one.
  if (manager->GetWaitingClassCount() || manager->GetWaitingMemberCount())
    problems.push_back(QStringLiteral("the registry is not complete (FinalizeAll)"));
  if (manager->GetRoots().size() != 1)
    problems.push_back(QStringLiteral("%1 root class layouts instead of 1").arg(manager->GetRoots().size()));

  for (CDataObjectOrSmartStructRegAtomBase* classId : manager->GetAllClassIds()) {
    const QString className = classId->GetName();
    auto problem = [&](const QString& text) { problems.push_back(className + QStringLiteral(": ") + text); };
    if (classId->IsSmartStruct()) {
      if (!CSmartStructRegManager::Get()->FindSmartStructReg(*classId))
        problem(QStringLiteral("no struct layout"));
      continue;
    }
    CDataObjectRegBase* registration = CDataObjectRegBase::GetDataObjectReg(*classId);
    // Without a registration there is neither a layout nor a factory for the checks below, so the
    // class ends here.
    if (!registration) {
      problem(QStringLiteral("no registration"));
      continue;
    }
    CDataObjectContentReg* layout = registration->GetLayout();
    if (layout->GetClassReg() != registration) problem(QStringLiteral("layout and registration disagree"));
    if (!registration->GetIcon()) problem(QStringLiteral("no icon"));
    if (registration->GetDisplayName().isEmpty()) problem(QStringLiteral("no display name"));
    // The root class has no parent to check.
    if (registration != CDataObject::ClassReg()) {
      CDataObjectRegBase* parent = registration->GetParent();
      // The parent is looked up again by its identifier, so a parent other than the one registered
      // under that identifier is reported too. Layouts are compared only after this holds, as the
      // parent may be null.
      if (!parent || CDataObjectRegBase::GetDataObjectReg(parent->GetTypeAtom()) != parent)
        problem(QStringLiteral("parent class not registered"));
      else if (layout->GetParent() != parent->GetLayout())
        problem(QStringLiteral("parent layout is not the parent class's"));
    }

    int computed = 0;
    for (const CDataObjectContentReg* level = layout; level; level = level->GetParent()) {
      std::set<CAtom> ownNames;
      for (const CMemberAtomBase* member : level->GetOwnMembers()) {
        const QString memberName = level->GetTypeAtom().GetName() + '/' + member->GetName();
        // Inherited members only add to the count: 20 computed members here and 13 in the
        // ancestors make 33, which is reported for this class.
        if (level != layout) {
          if (member->HasAnyFlag(CMemberAtomBase::FlagComputed)) ++computed;
          continue;  // checked with its own class
        }
        if (!ownNames.insert(member->GetNameAtom()).second)
          problem(memberName + QStringLiteral(" declared twice"));
        if (static_cast<const CAtom&>(*member->GetOwner()) != level->GetTypeAtom())
          problem(memberName + QStringLiteral(" registered for another class"));
        if (!member->GetAccessorStatic()) problem(memberName + QStringLiteral(" has no static accessor"));
        // Only a member with all of these flags may lack a serializer; having some of them is not
        // enough.
        if (!member->HasAllFlags(CMemberAtomBase::FlagsWithoutSerializer) && !member->GetSerializer())
          problem(memberName + QStringLiteral(" has no serializer for ") +
                  member->GetValueTypeAtom().GetName());
        // The flag and the mask must go together: a computed member with mask 0 is reported, and
        // so is an ordinary member with a non-zero mask.
        if (member->HasAnyFlag(CMemberAtomBase::FlagComputed) != (member->GetValidMask() != 0))
          problem(memberName + QStringLiteral(" has a wrong valid mask"));
        if (member->HasAnyFlag(CMemberAtomBase::FlagComputed)) ++computed;
        const CDataObjectContentReg* parent = layout->GetParent();
        // An exemption names the class that hides the member, not the ancestor that declared it
        // first, since memberName starts with the name of the present level.
        if (parent && parent->GetMemberData(member->GetNameAtom()) && !deliberatelyHidden.count(memberName))
          problem(memberName + QStringLiteral(" hides an inherited member"));
      }
    }
    if (computed > 32) problem(QStringLiteral("more than 32 computed members in the class chain"));

    CDataObject* object = registration->CreateObject();
    if (object->DataObjectRegVirtual() != registration)
      problem(QStringLiteral("objects answer another registration (POM_DATA_OBJECT missing?)"));
    if (object->DataObjectContentRegVirtual() != layout)
      problem(QStringLiteral("objects answer another layout"));
    // The dynamic_cast gives the start of the complete object, so the addresses differ when
    // another base is laid out ahead of the data-object part.
    if (dynamic_cast<void*>(object) != static_cast<void*>(static_cast<CDataObjectBase*>(object)))
      problem(
          QStringLiteral("the data-object part is not at the start of the object (list CDataObject first)"));
    // A default object read back from its undo record writes the same record again.
    CChunk written, rewritten;
    object->Write(written);
    CDataObject* copy = registration->CreateObject();
    // Reading has to start at the first byte, not where writing stopped.
    written.SetPosition(0);
    copy->Read(written);
    copy->Write(rewritten);
    // The lengths are compared first, so memcmp runs only on records of equal size and does not
    // read past the shorter one.
    if (written.GetLength() != rewritten.GetLength() ||
        std::memcmp(written.GetData(), rewritten.GetData(), written.GetLength()) != 0)
      problem(QStringLiteral("a default object does not read back from its undo record"));
    copy->Destroy();
    object->Destroy();
  }
  return problems;
}
