/*
 * Handles what follows a change of the reference pose or of the set of controllers: converting
 * animation keys to the new reference, restoring the old reference, and giving new controllers
 * tracks. The changes are made by three user actions that work on the characters of the current
 * scene. Two dialogs ask the user first, and each has a static check that tells whether the
 * question is needed. The recompute dialog only posts its answer as a notice, while the
 * new-controllers dialog runs its action itself. The old reference pose is the shared state: key
 * conversion reads it, and it is overwritten only afterwards.
 */
#include "rig/LeavingRigMode.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/MRSTrackEvaluation.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/NotifyDispatcher.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "rig/SceneObjectActions.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/KeyReferenceChange.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderText.h"
#include "ui/core/HostServices.h"

#include <algorithm>
#include <cmath>

CUserActionInfo<CActionRecomputeAnimationsAndUpdateRefPoseOld>
    CActionRecomputeAnimationsAndUpdateRefPoseOld::ActionInfo("CActionRecomputeAnimationsAndUpdateRefPoseOld",
                                                              0);
CUserActionInfo<CActionPutBackTheOldRefPose> CActionPutBackTheOldRefPose::ActionInfo(
    "CActionPutBackTheOldRefPose", 0);
CUserActionInfo<CActionAddNewControllersToAnimations> CActionAddNewControllersToAnimations::ActionInfo(
    "CActionAddNewControllersToAnimations", 0);

CDialogReg<CRecomputeAnimationDialog> CRecomputeAnimationDialog::DialogReg(nullptr, 0);
CDialogReg<CAddNewControllersToAnimationsDialog> CAddNewControllersToAnimationsDialog::DialogReg(nullptr, 0);

namespace {

// All channels: translation X, Y, Z, rotation, scale X, Y, Z.
constexpr unsigned kAllChannels = 0x1FF;
constexpr int kTextFont = 3;

// Without a log manager the message is dropped.
void Warn(const QString& text) {
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
    log->PostLogMessage(text, CLogProgressManager::LogWarning, false);
}

void Run(const CUserActionInfoBase& info, const CParamList& params) {
  CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
}

// Some column differs by a Euclidean distance of 0.001 or more.
bool AlmostEqual(const Mat4f& a, const Mat4f& b) {
  for (int c = 0; c < 4; ++c) {
    float sum = 0.f;
    for (int r = 0; r < 4; ++r) sum += (a[c][r] - b[c][r]) * (a[c][r] - b[c][r]);
    // One column at this distance is enough to make the matrices differ; true needs all four to be
    // nearer. Translations apart by (0.0006, 0.0006, 0) are about 0.00085 from each other and
    // still count as equal.
    if (std::sqrt(sum) >= 0.001f) return false;
  }
  return true;
}

// Walks the tree depth first and appends each animation before those below it. The search also
// goes on beneath an animation, so nested ones are found.
void CollectAnimations(const CDataObject* object, std::vector<CAnimation*>& out) {
  for (CDataObject* child : object->GetChildren()) {
    if (child->IsKindOf(CAnimation::ClassReg())) out.push_back(static_cast<CAnimation*>(child));
    CollectAnimations(child, out);
  }
}

std::vector<CCharacter*> SceneCharacters() {
  return sceneobjects::CharactersExceptPOAN(sceneobjects::CurrentScene());
}

// Writes the pose's matrices through an accessor.
void SetMatrices(CCharacterPose* pose, const std::vector<Mat4f>& matrices) {
  // Equal matrices cause no write, so an unchanged pose does not go through the accessor.
  if (pose->GetMatrices() != matrices) SetMemberValue(pose, CCharacterPose::__Matrices, matrices);
}

}  // namespace

namespace leavingrig {

const CAtom& NeedToRecomputeAnimation() {
  // The atom is built on the first call and shared by later ones, so whoever posts the notice and
  // whoever listens for it should both take it from this function.
  static const CAtom atom("Need To Recompute Animation");
  return atom;
}
const CAtom& NoNeedToRecomputeAnimation() {
  static const CAtom atom("No Need To Recompute Animation");
  return atom;
}
const CAtom& GoBackToPreviousRefPose() {
  static const CAtom atom("Go Back To Previous Ref Pose");
  return atom;
}

std::vector<CAnimation*> AnimationsOf(const CCharacter* character) {
  std::vector<CAnimation*> animations;
  // A null character or one without an animation folder gives an empty list, which callers treat
  // as nothing to convert.
  if (const CDataObject* folder = character ? character->GetAnimDummy() : nullptr)
    CollectAnimations(folder, animations);
  return animations;
}

}  // namespace leavingrig

// The comparison is exact, without a tolerance, and runs over `matrices` only: further matrices in
// the pose are ignored, while a pose with fewer is unequal. A null pose never matches, so a
// character without a bind pose takes the other branch in CActionPutBackTheOldRefPose.
bool IsRefPoseEqualToBindPose(const std::vector<Mat4f>& matrices, const CCharacterPose* pose) {
  if (!pose) return false;
  const std::vector<Mat4f>& own = pose->GetMatrices();
  for (size_t i = 0; i < matrices.size(); ++i) {
    if (i >= own.size()) return false;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        if (!(matrices[i][c][r] == own[i][c][r])) return false;
  }
  return true;
}

// ---- Recomputation ----

bool CActionRecomputeAnimationsAndUpdateRefPoseOld::HasConsistentPoses(const CCharacter* character) {
  const CCharacterPose* ref = character->GetRefPose();
  const CCharacterPose* old = character->GetRefPoseOld();
  const size_t count = character->GetControllers().GetCount();
  // Both poses need one matrix per controller because RecomputeAnimation uses a single index for
  // the old matrix, the new matrix and the track.
  return ref && old && ref->GetMatrices().size() == count && old->GetMatrices().size() == count;
}

void CActionRecomputeAnimationsAndUpdateRefPoseOld::Execute(const CParamListBase& params, CParamList**) {
  bool recompute = false;
  // The flag stays false unless the parameter sets it. With false no key is touched and the new
  // reference is simply taken over as the old one.
  params.ReadParams(1, new CReadParameterDirect<bool>(&recompute));
  for (CCharacter* character : SceneCharacters()) {
    // A skipped character keeps its old reference pose as well, so the difference between its two
    // poses is not lost. The other characters are still processed.
    if (!HasConsistentPoses(character)) {
      Warn(QStringLiteral(
               "Reference pose: the poses of character \"%1\" do not hold one matrix per controller; "
               "its animations were not converted.")
               .arg(character->GetName().GetName()));
      continue;
    }
    if (recompute) RecomputeAnimation(character);
    // This must come after the conversion, which reads the former reference from the old pose. In
    // the reverse order both poses would be equal and the keys would stay unconverted.
    UpdateRefPoseOld(character);
  }
}

namespace {
constexpr uint32_t kKeysAhead = 8;
// Asks for the cache lines of the key object at `key` (null allowed) that the pass reads: its class
// pointer and, for a CKeyMRS, the value that follows the base (one line for a pooled key).
void PrefetchKey(const CKeyBase* key) {
  if (!key) return;
  const char* bytes = reinterpret_cast<const char*>(key);
  __builtin_prefetch(bytes);
  // Asks for the last byte of the value as well, in case the key straddles two cache lines. If it
  // lies in one line, both requests name the same line. A prefetch is only a hint and changes no
  // result.
  __builtin_prefetch(bytes + sizeof(CKeyBase) + sizeof(CMRSKey) - 1);
}
}  // namespace

void CActionRecomputeAnimationsAndUpdateRefPoseOld::UpdateTrack(CAnimTrackMRS* track, const CMRSKey& o,
                                                                const CMRSKey& n) {
  // The loop announces each changed key through this accessor, by its index in the list, before
  // writing it.
  CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
  const CAnimTrackBase::KeyList& list = track->GetKeyList();
  // The keys of a track are of class CKeyMRS itself (loading checks it): those are told by their
  // class alone, and only others go through the general kind check.
  const CSmartStructRegBase* keyClass = CKeyMRS::SmartStructReg();
  // The conversion written out for every key of the track, the new reference's inverse rotation
  // worked out once (the general operations below do nothing until the key channels are ready).
  const bool fused = CMRSKey::AdaptersReady;
  // Built once per track from the old reference `o` and the new one `n`, and then applied to each
  // key. It stands for the two steps spelled out in the general path: compose with the old
  // reference, then express the result relative to the new one.
  const CReferenceChange change(o, n);
  // Nothing in the pass adds or removes keys.
  const auto count = static_cast<uint32_t>(list.size());
  for (uint32_t k = 0; k < count; ++k) {
    // Keys of long lists lie far apart in memory: the ones a few steps on are fetched while this
    // one is computed and recorded, instead of each waiting for its own cache misses.
    if (k + kKeysAhead < count) PrefetchKey(list[k + kKeysAhead].Get());
    CKeyBase* entry = list[k].Get();
    // The class must match exactly, because a derived key such as CKeyIK may override GetMRS and
    // SetMRS. Null entries and keys of other classes go on to the general path below.
    if (fused && entry && entry->SmartStructRegVirtual() == keyClass) {
      // A key of class CKeyMRS itself: its value is read and written in place.
      auto* key = static_cast<CKeyMRS*>(entry);
      CMRSKey value;
      change.Apply(key->MRS(), value);
      // Only the key's value changes (its id, space and track stay): the undo step keeps that
      // part, and nothing for a key the conversion leaves as it was.
      if (MRSSameBits(value, key->MRS())) continue;
      // The mark has to precede the write, since the undo step must record the value the key still
      // has.
      keys.MarkElementValueChanging(k);
      // The class is known exactly at this point, so the qualified call can go without virtual
      // dispatch.
      key->CKeyMRS::SetMRS(value);
      continue;
    }
    CKeyMRS* key = track->GetKeyMRS(k);
    if (!key) continue;
    const CMRSKey before = key->GetMRS();
    CMRSKey absolute;
    // The key is first taken out of the old reference and then expressed in the new one, so the
    // resulting pose stays put. With no rotation and unit scale, an old reference at x = 2 and a
    // key of 3 give 5; a new reference at x = 1 turns the key into 4.
    absolute.Compose(o, before);
    CMRSKey value = before;
    CMRSKey::ComputeKey(value, absolute, n, kAllChannels);
    // Keys whose bits come out the same are neither marked nor written, just as in the direct
    // path.
    if (MRSSameBits(value, before)) continue;
    keys.MarkElementValueChanging(k);
    key->SetMRS(value);
  }
  // The keys were changed in place, so what the track has cached from their former values is
  // dropped, once for the whole pass.
  track->CleanCache();
}

void CActionRecomputeAnimationsAndUpdateRefPoseOld::RecomputeAnimation(CCharacter* character) {
  const std::vector<CAnimation*> animations = leavingrig::AnimationsOf(character);
  // The poses are checked again here because the loops below index both matrix lists without
  // testing each one's length.
  if (animations.empty() || !HasConsistentPoses(character)) return;
  const std::vector<Mat4f>& ref = character->GetRefPose()->GetMatrices();
  const std::vector<Mat4f>& old = character->GetRefPoseOld()->GetMatrices();
  // Each controller's old and new reference values, decomposed once for all its layers.
  std::vector<CMRSKey> olds, news;
  olds.reserve(ref.size());
  news.reserve(ref.size());
  for (size_t j = 0; j < ref.size(); ++j) {
    olds.push_back(CMRSKey::Decompose(old[j]));
    news.push_back(CMRSKey::Decompose(ref[j]));
  }
  for (size_t a = 0; a < animations.size(); ++a) {
    const CReferenceArray<CAnimStack>& stacks = animations[a]->GetStackList();
    for (size_t s = 0; s < stacks.GetCount(); ++s) {
      CAnimStack* stack = stacks.GetAt(s);
      // Additive stacks are left out, so their keys keep their values when the reference changes.
      if (!stack || stack->IsAdditive()) continue;
      const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
      if (!tracks) continue;
      // Track j belongs to controller j and therefore to reference matrix j. The second bound
      // stops at the poses' length when a stack has more tracks than that.
      for (size_t j = 0; j < tracks->size() && j < ref.size(); ++j) {
        auto* track = dynamic_cast<CAnimTrackMRS*>((*tracks)[j]);
        // The cast gives null for an empty slot as well as for a track of another class. Tracks
        // that answer true here are left to do their own conversion; converting them here too
        // would apply the change twice.
        if (!track || track->SelfHandlesRecomputeAnimation()) continue;
        UpdateTrack(track, olds[j], news[j]);
      }
    }
    // The percentage uses integer division and the index of the animation just finished: three
    // animations report 0, 33 and 66. The value 100 is not reached in this loop.
    if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
      log->UpdateProgress(static_cast<float>(a * 100 / animations.size()));
  }
}

void CActionRecomputeAnimationsAndUpdateRefPoseOld::UpdateRefPoseOld(CCharacter* character) {
  CCharacterPose* ref = character->GetRefPose();
  CCharacterPose* old = character->GetRefPoseOld();
  // When both names lead to the same pose object there is nothing to copy.
  if (!ref || !old || ref == old) return;
  std::vector<Mat4f> matrices = old->GetMatrices();
  // The old pose is lengthened if needed but never cut, so matrices beyond the reference pose's
  // length stay. The work is done on a copy, so the pose itself is written at most once.
  if (matrices.size() < ref->GetMatrices().size()) matrices.resize(ref->GetMatrices().size(), Mat4f(1.f));
  for (size_t i = 0; i < ref->GetMatrices().size(); ++i) matrices[i] = ref->GetMatrices()[i];
  SetMatrices(old, matrices);
}

void CActionPutBackTheOldRefPose::Execute(const CParamListBase&, CParamList**) {
  for (CCharacter* character : SceneCharacters()) {
    CCharacterPose* old = character->GetRefPoseOld();
    if (!old) continue;
    CCharacterPose* bind = character->FindBindPose();
    // If the old reference was just the bind pose, the character needs no reference pose of its
    // own: a custom one is erased and the character points at the bind pose again.
    if (IsRefPoseEqualToBindPose(old->GetMatrices(), bind)) {
      if (CCharacterPose* custom = character->FindRefPose()) custom->Erase();
      SetMemberValue(character, CCharacter::__RefPose, bind);
      continue;
    }
    CCharacterPose* custom = character->FindRefPose();
    // The old matrices differ from the bind pose, so the character gets its own pose to hold them.
    // Without it, GetRefPose below could lead to the bind pose and the copy would overwrite that.
    if (!custom) {
      custom = CCharacterPose::Create_();
      custom->SetParent(character);
      custom->SetName(CCharacter::RefPoseName());
      SetMemberValue(character, CCharacter::__RefPose, custom);
    }
    CCharacterPose* target = character->GetRefPose();
    if (!target || target == old) continue;
    std::vector<Mat4f> matrices = target->GetMatrices();
    // The count is taken before an empty target is filled. An empty target thus receives the whole
    // old pose and the loop runs zero times. With 5 target matrices and 3 old ones, the first 3
    // are replaced and the last 2 stay.
    const size_t count = std::min(matrices.size(), old->GetMatrices().size());
    if (matrices.empty()) matrices = old->GetMatrices();
    for (size_t i = 0; i < count; ++i) matrices[i] = old->GetMatrices()[i];
    SetMatrices(target, matrices);
  }
}

// ---- New controllers ----

void CActionAddNewControllersToAnimations::AddNewControllers(CCharacter* character, bool add) {
  const std::vector<CAnimation*> animations = leavingrig::AnimationsOf(character);
  // The controllers are gathered into a separate list first, so the loop that creates tracks does
  // not walk the character's own array. Null entries drop out here.
  std::vector<CObject3D*> controllers;
  for (size_t i = 0; i < character->GetControllers().GetCount(); ++i)
    if (CObject3D* c = character->GetControllers().GetAt(i)) controllers.push_back(c);
  for (CObject3D* controller : controllers) {
    if (!(controller->GetFlags() & CObject3D::FlagNewController)) continue;
    // The mark is cleared whether or not tracks are added. After a "no" the same controller is
    // therefore not asked about again unless something marks it anew.
    controller->ModifyFlags(0, CObject3D::FlagNewController);
    if (!add) continue;
    for (CAnimation* animation : animations) {
      std::vector<CAnimStack*> stacks;
      animation->GetMRSStackList(stacks);
      if (stacks.empty()) continue;
      // New tracks go into the last stack of the list only; the animation's other stacks are left
      // alone.
      CAnimStack* bottom = stacks.back();
      // The controller may already have its track, for instance because it was created as a member
      // of an earlier controller's group. This test keeps it from getting a second one.
      if (controller->GetTrack(bottom)) continue;
      if (controller->IsKindOf(CController3D::ClassReg())) {
        // The other members of the controller's group get tracks too, even if they are not marked
        // as new. They come first, the controller itself after them, and members that already have
        // a track are skipped.
        std::vector<CObject3D*> group;
        static_cast<CController3D*>(controller)->GetFunctionalObjectsGroup(0, group);
        for (CObject3D* member : group)
          if (member && member != controller && !member->GetTrack(bottom)) member->CreateTrack(bottom);
      }
      controller->CreateTrack(bottom);
    }
  }
}

void CActionAddNewControllersToAnimations::Execute(const CParamListBase& params, CParamList**) {
  bool add = false;
  // Without a parameter the flag is false, and the action then only clears the marks.
  params.ReadParams(1, new CReadParameterDirect<bool>(&add));
  for (CCharacter* character : SceneCharacters()) AddNewControllers(character, add);
}

// ---- The windows ----

namespace {

// Lays out a question window: two lines of text, then a row of buttons.
void LayOut(CGenericDialog* dialog, std::initializer_list<unsigned> texts,
            std::initializer_list<unsigned> buttons) {
  // Texts are stacked from the top, while buttons are set against the bottom edge in the order
  // given. An id without a child control is passed over and takes up no space.
  const QRectangle client = dialog->GetClientRect();
  const int margin = CRenderEngine::RenderTextOffset + 8;
  const int line = CHostServices::GetFontHeight(kTextFont) * 2;
  int y = client.top + margin;
  for (unsigned id : texts)
    if (CRenderControl* text = dialog->GetChild(CLocalString(id))) {
      text->MoveWindow(client.left + margin, y);
      text->ResizeWindow(client.Width() - 2 * margin, 2 * line);
      y += 2 * line;
    }
  const int count = static_cast<int>(buttons.size());
  const int gap = 8;
  // The width left after margins and gaps is shared equally, and `max` keeps an empty button list
  // from dividing by zero. For a client width of 400, a margin of 20 and three buttons, (400 - 40
  // - 16) / 3 gives 114 each, with left edges at 20, 142 and 264 from the client's left.
  const int width = (client.Width() - 2 * margin - (count - 1) * gap) / std::max(count, 1);
  int x = client.left + margin;
  for (unsigned id : buttons)
    if (CRenderControl* button = dialog->GetChild(CLocalString(id))) {
      // A button keeps its own height if that exceeds a line. The height is also needed for the
      // move, which places the button's bottom one margin above the window's.
      const int height = std::max(button->GetLocalRect().Height(), line);
      button->ResizeWindow(width, height);
      button->MoveWindow(x, client.bottom - margin - height);
      x += width + gap;
    }
}

void AddText(CGenericDialog* dialog, unsigned id) {
  // The control is named by the text's id, and LayOut later looks it up under the same id. The
  // dialog is passed as its parent.
  auto* text = new CRenderText(dialog, CLocalString(id), CHostServices::GetFont(kTextFont),
                               CInterfaceDrawEngine::colorText, CInterfaceDrawEngine::colorHighlight,
                               CRenderEngine::RenderTextOffset);
  text->ModifyStyle(CRenderText::StyleTransparent, 0);
}

}  // namespace

bool CRecomputeAnimationDialog::IsAnimationRecomputationNeeded() {
  const std::vector<CCharacter*> characters = SceneCharacters();
  size_t animationCount = 0;
  for (const CCharacter* character : characters) animationCount += leavingrig::AnimationsOf(character).size();
  if (animationCount == 0) {
    // This query has a side effect: when no character has an animation, there is nothing to ask
    // and the old reference poses are brought up to date at once, without any conversion.
    Run(CActionRecomputeAnimationsAndUpdateRefPoseOld::ActionInfo,
        CParamList(1, new CParameterDirect<bool>(false)));
    return false;
  }
  for (const CCharacter* character : characters) {
    // A character with mismatched poses cannot be compared, nor would the action convert it, so it
    // does not raise the question.
    if (!CActionRecomputeAnimationsAndUpdateRefPoseOld::HasConsistentPoses(character)) continue;
    const std::vector<Mat4f>& ref = character->GetRefPose()->GetMatrices();
    const std::vector<Mat4f>& old = character->GetRefPoseOld()->GetMatrices();
    for (size_t j = 0; j < ref.size(); ++j) {
      const CObject3D* controller = character->GetControllers().GetAt(j);
      // Only joints count. A changed reference for some other kind of controller does not open the
      // dialog by itself.
      if (!controller || !controller->IsKindOf(CJoint::ClassReg())) continue;
      if (!AlmostEqual(ref[j], old[j])) return true;
    }
  }
  return false;
}

CRecomputeAnimationDialog::CRecomputeAnimationDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  ResizeWindow(CRenderEngine::RecomputeAnimationWindowWidth, CRenderEngine::RecomputeAnimationWindowHeight);
  ModifyDialogStyle(DialogHelpButton | DialogActivationOnlyToFront, DialogFoldable);
  AddText(this, WarningText);
  AddText(this, AdviceText);
  // OnMenuButtonClicked receives these same text ids, so a new button needs a case there and an
  // entry in the list given to LayOut.
  new CRenderButtonText(this, CLocalString(DoNotConvertText));
  new CRenderButtonText(this, CLocalString(ConvertText));
  new CRenderButtonText(this, CLocalString(ReturnText));
}

void CRecomputeAnimationDialog::Init() {
  CGenericDialog::Init();
  // The window keeps its own size: no placement entry lays it out.
  ResizeWindow(CRenderEngine::RecomputeAnimationWindowWidth, CRenderEngine::RecomputeAnimationWindowHeight);
  // The layout is called explicitly so that texts and buttons are placed for the size just set,
  // before the window becomes modal.
  OnResize();
  SetModal();
}

void CRecomputeAnimationDialog::OnResize() {
  CGenericDialog::OnResize();
  LayOut(this, {WarningText, AdviceText}, {DoNotConvertText, ConvertText, ReturnText});
}

void CRecomputeAnimationDialog::OnMenuButtonClicked(unsigned text) {
  CNotifyDispatcher* notify = CNotifyDispatcher::Get();
  switch (text) {
    case ConvertText:
      // The answer goes out as a notice because this class does not run the conversion. In each
      // case the notice is posted before the window is destroyed.
      notify->Post(leavingrig::NeedToRecomputeAnimation());
      DestroyWindow();
      return;
    case ReturnText:
      notify->Post(leavingrig::GoBackToPreviousRefPose());
      DestroyWindow();
      return;
    case DoNotConvertText:
      notify->Post(leavingrig::NoNeedToRecomputeAnimation());
      DestroyWindow();
      return;
    default:
      // A click on anything else counts as "do not convert", so a listener still gets an answer.
      // The base class then handles the click itself.
      notify->Post(leavingrig::NoNeedToRecomputeAnimation());
      CGenericDialog::OnMenuButtonClicked(text);
  }
}

// Returns at the first marked controller of an animated character. Characters after that one are
// not visited, so their marks are still set when the question is answered.
bool CAddNewControllersToAnimationsDialog::AreNewControllersCreated() {
  for (CCharacter* character : SceneCharacters()) {
    // A character without animation has nothing to ask about: its own marks are cleared (and only
    // its own, so that the order of the characters does not matter).
    if (leavingrig::AnimationsOf(character).empty()) {
      CActionAddNewControllersToAnimations::AddNewControllers(character, false);
      continue;
    }
    for (size_t i = 0; i < character->GetControllers().GetCount(); ++i) {
      const CObject3D* controller = character->GetControllers().GetAt(i);
      if (controller && (controller->GetFlags() & CObject3D::FlagNewController)) return true;
    }
  }
  return false;
}

CAddNewControllersToAnimationsDialog::CAddNewControllersToAnimationsDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  ResizeWindow(CRenderEngine::RecomputeAnimationWindowWidth, CRenderEngine::RecomputeAnimationWindowHeight);
  ModifyDialogStyle(DialogHelpButton | DialogActivationOnlyToFront, DialogFoldable);
  AddText(this, QuestionText);
  AddText(this, DetailText);
  new CRenderButtonText(this, CLocalString(YesText));
  new CRenderButtonText(this, CLocalString(NoText));
}

void CAddNewControllersToAnimationsDialog::Init() {
  CGenericDialog::Init();
  // The window keeps its own size: no placement entry lays it out.
  ResizeWindow(CRenderEngine::RecomputeAnimationWindowWidth, CRenderEngine::RecomputeAnimationWindowHeight);
  OnResize();
  SetModal();
}

void CAddNewControllersToAnimationsDialog::OnResize() {
  CGenericDialog::OnResize();
  LayOut(this, {QuestionText, DetailText}, {YesText, NoText});
}

void CAddNewControllersToAnimationsDialog::OnMenuButtonClicked(unsigned text) {
  // Every button other than "yes" runs the action with false. The action is needed even then,
  // because it clears the marks that would otherwise raise the question again.
  Run(CActionAddNewControllersToAnimations::ActionInfo,
      CParamList(1, new CParameterDirect<bool>(text == YesText)));
  DestroyWindow();
}
