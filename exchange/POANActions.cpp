/*
 * Moves animations between characters by way of an exchange file. Export marks what must stay out
 * as not stored, saves the character's subtree, then clears just the marks it set. Import loads
 * the file into a scratch document, checks its classes, moves the character into the scene hidden,
 * then pairs its matchable controllers with the current character's and hands the pairs to
 * CActionPastePOAN. Pairs travel as two parallel lists: index i in one belongs to index i in the
 * other. The destroy command erases a single object with undo suspended.
 */
#include "exchange/POANActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackExtraInfo.h"
#include "animation/AnimTrackSelection.h"
#include "animation/Animation.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/selection/Selection.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "exchange/Retargeting.h"
#include "exchange/SloughToTarget.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/UndoSuspension.h"
#include "scene/Character.h"
#include "scene/CharacterPOAN.h"
#include "scene/CharacterPose.h"
#include "scene/RetargetingMatching.h"
#include "scene/Scene.h"

#include <QFile>

#include <glm/geometric.hpp>

#include <algorithm>
#include <exception>
#include <stdexcept>

CUserActionInfo<CActionImportPOAN> CActionImportPOAN::ActionInfo("CActionImportPOAN",
                                                                 CUserActionInfoBase::FlagSynchronous);
CUserActionInfo<CActionExportPOAN> CActionExportPOAN::ActionInfo("CActionExportPOAN",
                                                                 CUserActionInfoBase::FlagNoServices);
CUserActionInfo<CActionDestroyPOAN> CActionDestroyPOAN::ActionInfo("CActionDestroyPOAN",
                                                                   CUserActionInfoBase::FlagSynchronous);

namespace {

// Text number posted for a std::exception in the import, whether the load or the later retargeting
// threw it.
constexpr unsigned kTextTooOld = 948;

void Warn(const QString& text) {
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogWarning, false);
}

// The classes an exchange file may hold below its character: rig and 3D nodes, folders, poses,
// animations with their layers and tracks, and the animation selection marks.
bool IsExchangeClass(const CDataObject* object) {
  return dynamic_cast<const CObject3D*>(object) || object->IsKindOf(CDummy::ClassReg()) ||
         object->IsKindOf(CAnimation::ClassReg()) || object->IsKindOf(CAnimStack::ClassReg()) ||
         object->IsKindOf(CAnimTrackBase::ClassReg()) || object->IsKindOf(CCharacterPose::ClassReg()) ||
         object->IsKindOf(CAnimSelection::ClassReg()) || object->IsKindOf(CAnimStackSelection::ClassReg()) ||
         object->IsKindOf(CAnimTrackSelection::ClassReg()) ||
         object->IsKindOf(CAnimTrackExtraInfo::ClassReg());
}

// The first object of the subtree whose class an exchange file may not hold, or null.
const CDataObject* ForeignObject(const CDataObject* object) {
  // The object itself is tested before its children, so the result is the topmost offender on the
  // first branch, depth first, that has one.
  if (!IsExchangeClass(object)) return object;
  for (const CDataObject* child : object->GetChildren())
    if (const CDataObject* found = ForeignObject(child)) return found;
  return nullptr;
}

// Flags the 3D objects alone; folders and animations are passed through unflagged, but the walk
// still goes on below them.
void HideRec(CDataObject* object) {
  if (auto* object3D = dynamic_cast<CObject3D*>(object)) {
    object3D->ModifyFlags(0, CObject3D::FlagVisible);
    object->AddObjectFlags(CDataObject::ObjectFlagNotStored);
  }
  for (CDataObject* child : object->GetChildren()) HideRec(child);
}

// Keeps the order of the controller array but skips null references and unmatchable entries, so an
// index in the result is not a controller index.
std::vector<CDataObject*> MatchableControllers(const CCharacter* character) {
  std::vector<CDataObject*> list;
  const CReferenceArray<CObject3D>& controllers = character->GetControllers();
  for (size_t i = 0; i < controllers.GetCount(); ++i)
    if (CObject3D* controller = controllers[i]; controller && controller->POAN_IsMatchable())
      list.push_back(controller);
  return list;
}

}  // namespace

// ---- Export ----

void CActionExportPOAN::SetObjectFlagToNoSaveIfNeededRec(CDataObject* object,
                                                         std::vector<CDataObject*>& flagged) {
  bool leaveOut = false;
  if (object->IsClassOf(CAnimation::ClassReg())) {
    // The selection mark counts only as a direct child of the animation.
    const bool selected = object->GetChild(CAnimSelection::ClassReg()) != nullptr;
    CCharacter* character = CCharacter::FindCharacter(object);
    // The rig pseudo-animation is written even when it is not selected.
    const bool rig = character && character->GetRigPseudoAnim() == object;
    leaveOut = !selected && !rig;
  } else if (object->IsClassOf(CRetargetingMatching::ClassReg())) {
    leaveOut = true;
  }
  if (leaveOut) {
    // An object that already carries the flag is not recorded in `flagged`, so the restore after
    // saving cannot clear a mark that was there before the export.
    if (!(object->GetObjectFlags() & CDataObject::ObjectFlagNotStored)) {
      object->AddObjectFlags(CDataObject::ObjectFlagNotStored);
      flagged.push_back(object);
    }
    // Nothing below a left-out object is visited, so its descendants get no marks of their own.
    return;
  }
  for (CDataObject* child : object->GetChildren()) SetObjectFlagToNoSaveIfNeededRec(child, flagged);
}

void CActionExportPOAN::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  QString path;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<QString>(&path));
  CCharacter* character = scene ? scene->GetCurrentCharacter() : nullptr;
  CFileObject* document = scene ? scene->GetFileRoot() : nullptr;
  if (!character || !document) {
    Warn(QStringLiteral("Export Animation / There is no current character to export."));
    return;
  }
  std::vector<CDataObject*> flagged;
  SetObjectFlagToNoSaveIfNeededRec(character, flagged);
  // Has to run on both the normal and the throwing path: a mark left behind would keep these
  // animations and tables out of later saves of the document.
  const auto restore = [&flagged] {
    for (CDataObject* object : flagged) object->RemoveObjectFlags(CDataObject::ObjectFlagNotStored);
  };
  bool saved = false;
  try {
    saved = document->Save(path, character, true, true);
  } catch (const std::exception& error) {
    restore();
    // Callers receive a std::runtime_error with the same message, whatever derived type was
    // thrown.
    throw std::runtime_error(error.what());
  }
  restore();
  if (!saved)
    CLogProgressManager::Get()->PostLogMessage(
        QStringLiteral("Export Animation / Unable to write %1: %2").arg(path, document->GetLastSaveError()),
        CLogProgressManager::LogError, false);
}

// ---- Import ----

bool CActionImportPOAN::ReferencePosesAligned(const std::vector<CDataObject*>& sources,
                                              const std::vector<CDataObject*>& matched) {
  // Pairs without a 3D object on both sides are skipped, a null match included, so lists with no
  // usable pair count as aligned.
  for (size_t i = 0; i < sources.size() && i < matched.size(); ++i) {
    const auto* s3 = dynamic_cast<const CObject3D*>(sources[i]);
    const auto* t3 = dynamic_cast<const CObject3D*>(matched[i]);
    if (!s3 || !t3) continue;
    const Mat4f ms = s3->GetRefPoseGTM();
    const Mat4f mt = t3->GetRefPoseGTM();
    const glm::vec4 a = ms[3], b = mt[3];
    const float d = glm::length(a - b);
    const float n = glm::length(a) + glm::length(b);
    // The distance is taken relative to the size of the positions, so the test passes while d
    // stays below 0.0001 * n. With heights 100 and 100.01, d is 0.01 and n about 200, which gives
    // r = 0.000005 and passes; with 100 and 100.03, r is about 0.000015 and fails.
    const float r = 0.1f * d / std::max(1.f, n);
    // Written as a negated range so that a NaN ratio, which fails every comparison, also reports
    // the poses as not aligned.
    if (!(r > -0.00001f && r < 0.00001f)) return false;
  }
  return true;
}

void CActionImportPOAN::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  QString path;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<QString>(&path));
  CFileObject* document = scene ? scene->GetFileRoot() : nullptr;
  if (!document) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;

  // The file is read into a document of its own, checked, and only then moved into the scene.
  CFileObject* scratch = CFileObject::Create_();
  scratch->SetUndoSuspended(true);
  try {
    CFileStream stream(&file, false, false);
    scratch->Load(stream, nullptr);
  } catch (const std::exception&) {
    // Nothing else owns the scratch document before AddOwnedObject below, so each earlier way out
    // has to destroy it here.
    scratch->Destroy();
    Warn(CLocalString(kTextTooOld));
    return;
  }
  CDataObject* top = scratch->GetFirstChild();
  // The class walk runs only on a file with exactly one top object of the right kind; otherwise
  // `foreign` stays null and the second message is chosen.
  const bool one = scratch->GetChildCount() == 1 && top && top->IsKindOf(CCharacterPOAN::ClassReg());
  const CDataObject* foreign = one ? ForeignObject(top) : nullptr;
  if (!one || foreign) {
    Warn(foreign
             ? QStringLiteral("Import Animation / %1 holds an object of class %2 that an animation file may "
                              "not hold; nothing was imported.")
                   .arg(path, foreign->GetClassDisplayName())
             : QStringLiteral("Import Animation / %1 does not hold one exchanged character; nothing was "
                              "imported.")
                   .arg(path));
    scratch->Destroy();
    return;
  }
  // Relies on the IsKindOf test above, so it must stay behind that check.
  auto* read = static_cast<CCharacter*>(top);
  try {
    {
      // Lasts to the end of this block: the move into the scene happens under it, the retargeting
      // further down does not.
      CUndoSuspension suspended(document);
      const CAtom name = read->GetName();
      read->SetParent(scene);
      // The file's name, even when the scene holds a character of that name already.
      SetMemberValue(read, CDataObject::__Name, name);
      read->AddObjectFlags(CDataObject::ObjectFlagNotStored);
      HideRec(read);
      // Comes last, once parent, name and flags are in place.
      read->NotifyFileLoaded();
    }
    // What was not moved stays with the document until it closes.
    document->AddOwnedObject(scratch);
    CCharacter* target = scene->GetCurrentCharacter();
    // With no other character to receive the animations, the import ends here and the character
    // just read stays in the scene, hidden.
    if (!target || target == read) return;
    std::vector<CDataObject*> targets = MatchableControllers(target);
    std::vector<CDataObject*> sources = MatchableControllers(read);
    if (sources.empty() || targets.empty()) return;
    std::vector<CDataObject*> matched;
    // Fills `matched` in step with `sources`. PublicExecute reads it with at(i) for each source,
    // so a shorter list would throw std::out_of_range and end in the catch below; a null entry is
    // allowed and means no partner.
    CSloughToTargetMatching::POAN_MatchTargetWithSlough(sources, matched, targets);
    // Chooses the retargeting mode: aligned poses let keys be turned and scaled between the two
    // frames, otherwise each key is corrected by the difference of the local reference poses. The
    // later `true` arguments skip storing a matching table and put the result in a new folder.
    const bool aligned = ReferencePosesAligned(sources, matched);
    // Run in place: the import runs inside the command that started it (a bank button, the file
    // menu), and a command started while another runs would be dropped.
    CActionPastePOAN::PublicExecute(&sources, &matched, aligned, true, true);
  } catch (const std::exception&) {
    Warn(CLocalString(kTextTooOld));
  }
}

// ---- Destroy ----

void CActionDestroyPOAN::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* object = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CDataObject*>(&object));
  if (!object) return;
  // Declared before Erase and alive until the function returns, so the whole removal is covered;
  // the file root is fetched while the object still exists.
  CUndoSuspension suspended(object->GetFileRoot());
  object->Erase();
}
