// The name services of CCharacter: unique controller names and left/right counterparts.
#include "scene/Character.h"

#include "scene/MirrorMatch.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/internal/ControllerNameIndex.h"

#include <QString>

#include <vector>

namespace {

// What one candidate tells the unique-name rule.
struct NameScan {
  // The object being named is left out, so its present name never counts as a clash. Elsewhere
  // than under the same parent the registrations must be identical: a derived class does not
  // count.
  const CObject3D* object;
  const CAtom wanted;
  const QString base;
  bool clash = false;
  // Numbers start at 2 and move past the highest one met; gaps are not filled. For base "Arm" with
  // no numbered name the result is "Arm_02"; after numbers 2 and 7 it is "Arm_08".
  uint64_t next = 2;

  // Candidates are the other objects under the same parent, and those of the same class elsewhere.
  bool Counts(const CObject3D* candidate) const {
    return candidate != object && (candidate->GetParent() == object->GetParent() ||
                                   candidate->DataObjectRegVirtual() == object->DataObjectRegVirtual());
  }
  void Check(const CObject3D* candidate) {
    if (!Counts(candidate)) return;
    const CAtom name = candidate->GetName();
    if (name == wanted) clash = true;
    uint64_t number = 0;
    if (controllernames::MatchesNumberedName(name.GetName(), base, number) && number >= next)
      next = number + 1;
  }
};

}  // namespace

// A null object, or one that does not strip trailing digits, gets `wanted` back even if another
// object has that name.
CAtom CCharacter::GenerateUniqueControllerName(const CObject3D* object, const CAtom& wanted) const {
  if (!object || !object->StripsTrailingDigitsFromName()) return wanted;
  NameScan scan{object, wanted, controllernames::BaseName(wanted.GetName())};
  if (object->NeedsSceneUniqueName()) {
    std::vector<CObject3D*> candidates;
    if (const CScene* scene = scenedocument::SceneOf(this))
      scene->GetChildrenOfKindRec(candidates);
    else
      GetChildrenOfKindRec(candidates);
    for (const CObject3D* candidate : candidates) scan.Check(candidate);
  } else {
    // Without an object named `wanted` among the candidates the numbers do not matter: the index
    // answers that at once, and only a clash reads the names of the same base.
    CControllerNameIndex& index = NameIndex();
    index.Update(*const_cast<CCharacter*>(this));
    // The index can also hold the object itself, so each hit is tested again by its current name
    // and by Counts.
    if (const std::vector<CObject3D*>* named = index.WithName(wanted))
      for (const CObject3D* candidate : *named)
        if (candidate->GetName() == wanted && scan.Counts(candidate)) scan.clash = true;
    if (scan.clash)
      if (const std::vector<CObject3D*>* sameBase = index.WithBase(scan.base))
        for (const CObject3D* candidate : *sameBase) scan.Check(candidate);
  }
  if (!scan.clash) return wanted;
  // The padding only widens short numbers: 3 becomes "03", while 12 and 100 stay as they are.
  return CAtom(
      QStringLiteral("%1_%2").arg(scan.base, QString::number(scan.next).rightJustified(2, QLatin1Char('0'))));
}

CObject3D* CCharacter::FindSymmetrical(const CObject3D* object, const CMirrorMatch& match) const {
  if (!object) return nullptr;
  QString mirrored = object->GetName().GetName();
  // The call turns `mirrored` into the counterpart's name, which the loop then compares exactly;
  // the first match in controller order wins.
  if (match.GetSymmetricalName(mirrored, nullptr)) {
    const CDataObjectRegBase* registration = object->DataObjectRegVirtual();
    for (size_t i = 0; i < _controllers.GetCount(); ++i) {
      CObject3D* controller = _controllers.GetAt(i);
      if (controller && controller->IsKindOf(registration) && controller->GetName().GetName() == mirrored)
        return controller;
    }
    // A name with a side but no counterpart gives null, not the object, so callers can tell it
    // from an object that is its own mirror.
    return nullptr;
  }
  return GetTaggedParent(object, match) ? nullptr : const_cast<CObject3D*>(object);
}

CObject3D* CCharacter::FindSymmetrical(const CObject3D* object, const CMirrorMatch& match,
                                       const std::vector<CObject3D*>& candidates) const {
  if (!object) return nullptr;
  QString mirrored = object->GetName().GetName();
  if (match.GetSymmetricalName(mirrored, nullptr)) {
    for (CObject3D* candidate : candidates)
      if (candidate && candidate->GetName().GetName() == mirrored) return candidate;
    return nullptr;
  }
  // An unsided object under a sided ancestor gives null here too, since it belongs to one side
  // without its own name saying so.
  return GetTaggedParent(object, match) ? nullptr : const_cast<CObject3D*>(object);
}

bool CCharacter::GetTaggedParent(const CObject3D* object, const CMirrorMatch& match) {
  if (!object) return false;
  for (const CDataObject* ancestor = object->GetParent(); ancestor; ancestor = ancestor->GetParent()) {
    // The walk ends at the nearest character before its name is tested, so a side in the
    // character's own name has no effect.
    if (ancestor->IsKindOf(ClassReg())) return false;
    QString name = ancestor->GetName().GetName();
    if (match.GetSymmetricalName(name, nullptr)) return true;
  }
  return false;
}
