/*
 * Brings reverse-foot rigs of older documents up to the current controller in two steps.
 * TranslateFirstGenerationReverseFoot checks an old rig, builds a CReverseFootController2 on its
 * leg, places it and its chain of seven locators from the ankle and plant matrices, then copies
 * poses, tracks and foot keys into it. TransferToVKController_AC_to_V2000 moves such a controller
 * into a CControllerReverseFoot. Locators are matched by their index in the shoe list, so its
 * order must hold throughout. Rigs that lack needed parts are left out or keep their values,
 * mostly with a warning.
 */
#include "legacyrig/LegacyReverseFoot.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/services/LogProgressManager.h"
#include "legacy/AnimTrack.h"
#include "legacy/AnimUpgrade.h"
#include "legacyrig/LegacyIKController.h"
#include "legacyrig/LegacyIKTracks.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/ReverseFootLocator_VK.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Transform.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

POM_DATA_OBJECT_CLASS(CReverseFootLocator, CObject3D, "ReverseFootLocator", 0x3200, "RFLocator");
POM_MEMBER(CReverseFootLocator, Type, _type, 0);
POM_MEMBER(CReverseFootLocator, Category, _category, 0);
POM_MEMBER(CReverseFootLocator, Index, _index, 0);
POM_MEMBER(CReverseFootLocator, ReverseFootController, _reverseFootController, 0);
POM_MEMBER(CReverseFootLocator, ReverseFootController2, _reverseFootController2, 0);

POM_DATA_OBJECT_CLASS(CReverseFootController, CObject3D, "ReverseFootController", 0x1090, "RF");
POM_MEMBER(CReverseFootController, DummyLeg, _dummyLeg, 0);
POM_MEMBER(CReverseFootController, LegSkeleton, _legSkeleton, 0);
POM_MEMBER(CReverseFootController, Shoe, _shoe, 0);
POM_MEMBER(CReverseFootController, IKs, _iks, 0);
POM_MEMBER(CReverseFootController, DecoratorAxis, _decoratorAxis, 0);
POM_MEMBER(CReverseFootController, RollAxisToes, _rollAxisToes, 0);
POM_MEMBER(CReverseFootController, RollAxisPlant, _rollAxisPlant, 0);

// Registered with the same strings and number as the first generation, though it derives from
// CController3D. Code that must tell them apart asks for the class registration.
POM_DATA_OBJECT_CLASS(CReverseFootController2, CController3D, "ReverseFootController", 0x1090, "RF");
POM_MEMBER(CReverseFootController2, Parents, _parents, 0);
POM_MEMBER(CReverseFootController2, LegSkeleton, _legSkeleton, 0);
POM_MEMBER(CReverseFootController2, Shoe, _shoe, 0);
POM_MEMBER(CReverseFootController2, DecoratorAxis, _decoratorAxis, 0);
POM_MEMBER(CReverseFootController2, RollAxisToes, _rollAxisToes, 0);
POM_MEMBER(CReverseFootController2, RollAxisPlant, _rollAxisPlant, 0);

namespace {

void Warn(const QString& text) {
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogWarning, true);
}

QString Quoted(const CDataObject& object) {
  return QStringLiteral("\"%1\"").arg(object.GetName().GetName());
}

// Below this horizontal length the ankle counts as standing above the plant.
constexpr float kMinHorizontal = 1e-6f;

// Matrices are stored by column, so column 3 is the translation. Its w is kept because callers
// divide by it or take it into a length.
Vec4f Translation(const Mat4f& m) {
  return m[3];
}

// `m` without translation and with its three axes of unit length (over four components).
Mat4f NormalizedRotation(const Mat4f& m) {
  Mat4f r = m;
  for (int c = 0; c < 3; ++c) {
    // An axis of zero length is left as it is instead of being divided by zero.
    const float length = glm::length(r[c]);
    if (length > 0.f) r[c] /= length;
  }
  r[3] = Vec4f(0.f, 0.f, 0.f, 1.f);
  return r;
}

Mat4f Translate(float x, float y, float z) {
  return glm::translate(Mat4f(1.f), Vec3f(x, y, z));
}

// Every legacy track below `root`, depth first.
std::vector<CAnimTrack*> LegacyTracksBelow(const CDataObject& root) {
  std::vector<CAnimTrack*> tracks;
  root.GetChildrenOfKindRec(tracks);
  return tracks;
}

// The first legacy track among `stack`'s descendants targeting `target`.
CAnimTrack* LegacyTrackFor(const CDataObject& stack, const CObject3D* target) {
  // If several tracks target the object, the first in depth-first order wins. The search also
  // reaches tracks nested deeper than the layer's own children.
  for (CAnimTrack* track : LegacyTracksBelow(stack))
    if (track->GetTarget() == target) return track;
  return nullptr;
}

// The same among `stack`'s children only.
CAnimTrack* LegacyChildTrackFor(const CDataObject& stack, const CObject3D* target) {
  for (CDataObject* child : stack.GetChildren())
    if (child->IsKindOf(CAnimTrack::ClassReg()) && static_cast<CAnimTrack*>(child)->GetTarget() == target)
      return static_cast<CAnimTrack*>(child);
  return nullptr;
}

// A record holds translation, rotation and scale only, so any shear in the matrix has no place in
// it. The w of 1 marks the translation as a point.
IKBaseRefInfo FromMatrix(const Mat4f& m) {
  IKBaseRefInfo info = IKBaseRefInfo::FromKey(CMRSKey::Decompose(m));
  info.Translation.w = 1.f;
  return info;
}

Mat4f ToMatrix(const IKBaseRefInfo& info) {
  return CMRSKey(Vec3f(info.Translation), info.Rotation, info.Scale).Compose();
}

}  // namespace

// ---- Locator ----

CReverseFootLocator::CReverseFootLocator() = default;
CReverseFootLocator::~CReverseFootLocator() = default;

// ---- First generation ----

CReverseFootController::CReverseFootController() = default;
CReverseFootController::~CReverseFootController() = default;

void CReverseFootController::OnFileLoaded() {
  CObject3D::OnFileLoaded();
  const CFileObject* document = GetFileRoot<CFileObject>();
  if (document && document->VersionNumberIsStrictlyPreviousTo(1, 0, 1, 0)) SetRollAxes();
}

// Derives both roll axes from the horizontal direction between ankle and plant. The stored axes
// are left untouched whenever a locator is missing or the direction cannot be determined.
void CReverseFootController::SetRollAxes() {
  // Seven entries are required because index 6 is the highest one read. The indices follow the
  // order in ItemName: 3 is the toe end of the sole, 5 the skeleton plant and 6 the skeleton
  // ankle.
  const CObject3D* toes = _shoe.GetCount() > 6 ? _shoe.GetAt(3) : nullptr;
  const CObject3D* plant = _shoe.GetCount() > 6 ? _shoe.GetAt(5) : nullptr;
  const CObject3D* ankle = _shoe.GetCount() > 6 ? _shoe.GetAt(6) : nullptr;
  if (!toes || !plant || !ankle) {
    Warn(QStringLiteral("The reverse foot %1 lacks shoe locators; its roll axes are kept.")
             .arg(Quoted(*this)));
    return;
  }
  const Mat4f m3 = toes->GetUsefulGTM();
  const Mat4f m5 = plant->GetUsefulGTM();
  const Mat4f m6 = ankle->GetUsefulGTM();
  const Vec4f t5 = Translation(m5);
  const Vec4f t6 = Translation(m6);
  if (t5.w == 0.f || t6.w == 0.f) return;
  // Both points are divided by their w before they are subtracted, hence the test for zero above.
  const Vec3f d = Vec3f(t5) / t5.w - Vec3f(t6) / t6.w;
  const float length = std::sqrt(d.z * d.z + d.x * d.x);
  // Written as a negated comparison so that a NaN length is turned away too.
  if (!(length > kMinHorizontal)) {
    Warn(QStringLiteral("The reverse foot %1 has its ankle above its plant; its roll axes are kept.")
             .arg(Quoted(*this)));
    return;
  }
  // The horizontal unit vector at right angles to d. For d = (3, -1, 4) the length is 5 and w is
  // (0.8, 0, -0.6); its product with d is 2.4 - 2.4 = 0.
  const Vec4f w(d.z / length, 0.f, -d.x / length, 0.f);
  // The inverse rotation turns the world axis into the locator's own frame. Axis lengths are
  // normalized first so that the locator's scale does not change the result.
  SetMemberValue(this, __RollAxisToes, glm::inverse(NormalizedRotation(m3)) * w);
  SetMemberValue(this, __RollAxisPlant, glm::inverse(NormalizedRotation(m5)) * w);
}

void CReverseFootController::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CObject3D::OnRefDeleted(reference, target);
  // An object that is already leaving the document must not be erased a second time.
  if (!IsInDocument() || (GetObjectFlags() & ObjectFlagBeingDestroyed)) return;
  // The reference is compared by address to learn which list lost a target. The rig cannot work
  // without these four, whereas losing any other reference leaves it in place.
  if (reference == &_dummyLeg || reference == &_legSkeleton || reference == &_shoe || reference == &_iks)
    Erase();
}

void CReverseFootController::OnBeforeDestruction() {
  // Fetched before the base call, so the dummy leg can still be reached whatever that call does to
  // the references.
  CDataObject* dummy = _dummyLeg.GetCount() > 0 ? _dummyLeg.GetAt(0) : nullptr;
  CObject3D::OnBeforeDestruction();
  // The dummy leg goes with its controller, unless it has already left the document or is being
  // destroyed itself.
  if (dummy && dummy->IsInDocument() && !(dummy->GetObjectFlags() & ObjectFlagBeingDestroyed)) dummy->Erase();
}

// ---- Second generation ----

CReverseFootController2::CReverseFootController2() = default;
CReverseFootController2::~CReverseFootController2() = default;

// The order of the names defines the meaning of each shoe index, so it must match the order in
// which locators are inserted. An item outside 0 to 6 gets the fallback name.
QString CReverseFootController2::ItemName(int item) {
  static const char* const names[ShoeCount] = {"ShoeSoleHeel",     "ShoeSoleLeft",     "ShoeSoleRight",
                                               "ShoeSoleToes",     "ShoeSkeletonToes", "ShoeSkeletonPlant",
                                               "ShoeSkeletonAnkle"};
  return item >= 0 && item < ShoeCount ? QString::fromLatin1(names[item])
                                       : QStringLiteral("ShoeGroupFailedNaming");
}

void CReverseFootController2::UpdateAvailableTrackMask(uint32_t& mask) const {
  // Keeps the low thirteen bits, one for each channel: 0xFFFF becomes 0x1FFF. The legacy track's
  // SetupAdditionalInfo uses this to narrow its mask.
  mask &= 0x1FFFu;
}

void CReverseFootController2::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CController3D::OnRefDeleted(reference, target);
  if (!IsInDocument() || (GetObjectFlags() & ObjectFlagBeingDestroyed)) return;
  // Losing an ancestor joint of the leg also ends the controller, since the parents list is one of
  // the three checked.
  if (reference == &_parents || reference == &_legSkeleton || reference == &_shoe) Erase();
}

void CReverseFootController2::OnAfterConstruction() {
  CController3D::OnAfterConstruction();
  OnAfterConstructionPublic();
}

// Counts the joint indices from the end of the leg, so they hold for any length: four joints give
// knee 1, ankle 2 and plant 3. With fewer than three joints the indices are left alone. It is
// called again after the leg list has been filled.
void CReverseFootController2::OnAfterConstructionPublic() {
  if (_legSkeleton.GetCount() < 3) return;
  _nbJoints = static_cast<uint32_t>(_legSkeleton.GetCount());
  _kneeIndex = _nbJoints - 3;
  _ankleIndex = _nbJoints - 2;
  _plantIndex = _nbJoints - 1;
}

void CReverseFootController2::CreateLocatorsAndReferenceParents() {
  const QString prefix = GetName().GetName() + QLatin1Char('_');
  // A shoe that already has all its locators is kept, so a repeated call does not add another set.
  if (_shoe.GetCount() != ShoeCount) {
    CObject3D* parent = this;
    for (int item = 0; item < ShoeCount; ++item) {
      CReverseFootLocator* locator = CReverseFootLocator::Create_();
      SetMemberValue(locator, CReverseFootLocator::__Category, uint32_t{1});
      SetMemberValue(locator, CReverseFootLocator::__Index, static_cast<uint32_t>(item));
      SetMemberValue(locator, CReverseFootLocator::__ReverseFootController2, this);
      // Each locator becomes the child of the one before it, the first being a child of the
      // controller. Every local matrix is therefore relative to the previous locator, which the
      // placement in Init relies on.
      locator->SetParent(parent);
      locator->SetName(CAtom(prefix + ItemName(item)));
      {
        CRefArrayAccessor<CReverseFootLocator> shoe(this, __Shoe);
        shoe.Insert(0xFFFFFFFFu, locator);
      }
      // The four sole locators get types 2 to 5 in item order; the three skeleton locators all get
      // type 1.
      SetMemberValue(locator, CReverseFootLocator::__Type, static_cast<uint32_t>(item < 4 ? item + 2 : 1));
      parent = locator;
    }
  }
  const CJoint* first = _legSkeleton.GetCount() > 0 ? _legSkeleton.GetAt(0) : nullptr;
  CRefArrayAccessor<CJoint> parents(this, __Parents);
  // Lists the joints above the leg, nearest first, and stops at the first ancestor that is not a
  // joint.
  for (CDataObject* up = first ? first->GetParent() : nullptr; up && up->IsKindOf(CJoint::ClassReg());
       up = up->GetParent())
    parents.Insert(0xFFFFFFFFu, static_cast<CJoint*>(up));
}

// Places the controller and its locators in the poses and sizes the foot keys. It returns false
// before it has named or created anything, so the caller only has to erase the controller. It
// needs a character above it and a leg that ends in ankle and plant.
bool CReverseFootController2::Init() {
  const uint32_t count = static_cast<uint32_t>(_legSkeleton.GetCount());
  CJoint* plant = count >= 2 ? _legSkeleton.GetAt(count - 1) : nullptr;
  CJoint* ankle = count >= 2 ? _legSkeleton.GetAt(count - 2) : nullptr;
  CCharacter* character = CCharacter::FindCharacter(this);
  if (!plant || !ankle || !character) {
    Warn(QStringLiteral("The reverse foot %1 has no ankle and plant joints and is left out.")
             .arg(Quoted(*this)));
    return false;
  }
  _nbJoints = count;
  // Two joints are enough here; the knee index then falls back to 0.
  _kneeIndex = count >= 3 ? count - 3 : 0;
  _ankleIndex = count - 2;
  _plantIndex = count - 1;

  // Geometry first: a leg standing straight up has no direction to face.
  const CObject3D* parent = static_cast<const CObject3D*>(GetParent());
  const Mat4f base = parent && parent->IsObject3D() ? parent->GetNoPoseGTT().matrix : Mat4f(1.f);
  Mat4f T, A;
  plant->GetBindPoseOrBuildPoseCTM(T);
  ankle->GetBindPoseOrBuildPoseCTM(A);
  // The parent's matrix is applied to both joints, so that ankle and plant are compared in the
  // same space.
  T = base * T;
  A = base * A;
  const Vec4f d = Translation(T) - Translation(A);
  // The height is left out of the length. The w difference is 0 for ordinary affine matrices, so C
  // is then the horizontal distance from ankle to plant.
  const float C = std::sqrt(d.x * d.x + d.z * d.z + d.w * d.w);
  if (!(C > kMinHorizontal) || !std::isfinite(C)) {
    Warn(QStringLiteral("The reverse foot %1 has its ankle above its plant and is left out.")
             .arg(Quoted(*this)));
    return false;
  }

  SetName(CAtom(QStringLiteral("RF_") + plant->GetName().GetName()));
  CreateLocatorsAndReferenceParents();

  CCharacterPose* bind = character->FindBindPose();
  CCharacterPose* ref = character->FindRefPose();
  CCharacterPose* refOld = character->FindRefPoseOld();
  CCharacterPose* pose = character->GetCurrentPose();
  // Without a current pose the bind pose is edited, then the reference pose. If none exists, the
  // matrices go into the objects' own local matrices.
  if (!pose) pose = bind ? bind : ref;
  const bool refWork = ref && bind;

  // The controller on the ground under the ankle facing the plant, and the shoe around it.
  struct Placement {
    Mat4f controller;
    Mat4f soles[4];
    Mat4f skeleton[3];
  };
  // Works out all local matrices from a plant matrix t, an ankle matrix a, their horizontal
  // distance c and the direction dir between them.
  auto place = [](const Mat4f& t, const Mat4f& a, float c, const Vec4f& dir) {
    Placement p;
    // The controller's z axis points along the ground towards the plant and its y axis straight
    // up. For dir = (0, -1, 2) and c = 2, z is (0, 0, 1) and x is (1, 0, 0).
    const Vec3f z = Vec3f(dir.x, 0.f, dir.z) / c;
    const Vec3f y(0.f, 1.f, 0.f);
    const Vec3f x = glm::cross(y, z);
    p.controller =
        Mat4f(Vec4f(x, 0.f), Vec4f(y, 0.f), Vec4f(z, dir.w / c), Vec4f(a[3].x, 0.f, a[3].z, a[3].w));
    // These offsets add up along the chain. With c = 2 the locators stand at (0, 0, -1), (1, 0,
    // 1), (-1, 0, 1) and (0, 0, 3) in the controller's space: heel, the two sides and the toes.
    p.soles[0] = Translate(0.f, 0.f, -0.5f * c);
    p.soles[1] = Translate(0.5f * c, 0.f, c);
    p.soles[2] = Translate(-c, 0.f, 0.f);
    p.soles[3] = Translate(0.5f * c, 0.f, c);
    const Mat4f s3 = p.controller * p.soles[0] * p.soles[1] * p.soles[2] * p.soles[3];
    Mat4f k = glm::inverse(a) * t;
    const float w = k[3].w != 0.f ? k[3].w : 1.f;
    // The plant's offset in ankle space is stretched by half, so the skeleton toes lie beyond the
    // plant: a plant 2 units away puts them at 3.
    k[3] = Vec4f(Vec3f(k[3]) * (1.5f / w), 1.f);
    const Mat4f g4 = a * k;
    // Each matrix undoes the one before it in the chain, so multiplying all the way down ends
    // exactly on the ankle matrix a.
    p.skeleton[0] = glm::inverse(s3) * g4;
    p.skeleton[1] = glm::inverse(g4) * t;
    p.skeleton[2] = glm::inverse(t) * a;
    return p;
  };
  // An object without a slot in the edited pose keeps the matrix as its own local matrix.
  auto edit = [](CCharacterPose* target, CObject3D* object, const Mat4f& matrix, bool edited) {
    if (!object) return;
    if (target && target->EditMatrix(object, matrix)) return;
    if (edited) SetMemberValue(object, CObject3D::__LTM, matrix);
  };
  auto apply = [this, &edit](CCharacterPose* target, const Placement& p, bool skeleton, bool edited) {
    // Without a pose there is nothing to write, except for the edited pose, whose matrices can
    // fall back to the objects themselves.
    if (!target && !edited) return;
    edit(target, this, p.controller, edited);
    for (size_t i = 0; i < 4 && i < _shoe.GetCount(); ++i) edit(target, _shoe.GetAt(i), p.soles[i], edited);
    if (!skeleton) return;
    for (size_t i = 0; i < 3 && 4 + i < _shoe.GetCount(); ++i)
      edit(target, _shoe.GetAt(4 + i), p.skeleton[i], edited);
  };
  // Runs once the locators exist and before any pose is written, so the new objects are taken into
  // account.
  character->UpdateControllerIndices();
  apply(pose, place(T, A, C, d), true, true);
  if (refWork) {
    const Mat4f refBase = parent && parent->IsObject3D() ? parent->GetRefPoseGTM() : Mat4f(1.f);
    const Mat4f Tr = refBase * plant->GetRefPoseGTM();
    const Mat4f Ar = refBase * ankle->GetRefPoseGTM();
    const Vec4f dr = Translation(Tr) - Translation(Ar);
    const float Cr = std::sqrt(dr.x * dr.x + dr.z * dr.z + dr.w * dr.w);
    // An unusable reference pose only leaves the reference matrices unwritten; the set-up itself
    // still succeeds.
    if (Cr > kMinHorizontal && std::isfinite(Cr)) {
      const Placement placed = place(Tr, Ar, Cr, dr);
      apply(ref, placed, true, false);
      // The old reference pose receives the controller and the soles but not the three skeleton
      // locators.
      apply(refOld, placed, false, false);
    }
  }

  // The roll axis at the plant: the horizontal axis across the ankle-to-plant direction.
  const float across = std::sqrt(d.z * d.z + d.x * d.x);
  // Same construction as in SetRollAxes, here from the plant joint's matrix: d = (0, -1, 2) gives
  // (1, 0, 0).
  const Vec4f w(d.z / across, 0.f, -d.x / across, 0.f);
  SetMemberValue(this, __RollAxisPlant, glm::inverse(NormalizedRotation(T)) * w);

  // The info of the controller's legacy track in the rig layer gets one entry per key.
  if (CAnimation* rig = character->GetRigPseudoAnim())
    if (CDataObject* stack = rig->GetChild(CAnimStack::ClassReg()))
      if (CAnimTrack* track = LegacyTrackFor(*stack, this))
        if (auto* info = FirstInfoOf<CReverseFootTrackInfo2>(*track))
          info->Init(this, static_cast<unsigned>(track->GetKeyList().size()));
  return true;
}

// Takes over poses, tracks, names and foot keys from the old rig. The track copies must come
// before CopyTrackInfoFrom, because they create the track and the info child that it fills.
void CReverseFootController2::TranslateFromOldRFC_AC_V000_to_V1210(CReverseFootController* old) {
  const CReferenceArray<CReverseFootLocator>& oldShoe = old->GetShoe();
  for (size_t i = 0; i < ShoeCount && i < oldShoe.GetCount() && i < _shoe.GetCount(); ++i) {
    CReverseFootLocator* from = oldShoe.GetAt(i);
    CReverseFootLocator* to = _shoe.GetAt(i);
    if (!from || !to) continue;
    CopyMatricesAndTracksFrom_AC_V000_to_V1210(from, to);
    const CAtom name = from->GetName();
    // The old object gives up its name before the new one takes it, so the two do not hold it at
    // the same time. The controllers are handled the same way below.
    from->SetName(CAtom("RFCOldToDestroy_LocatorsBeingRenamed"));
    to->SetName(name);
  }
  CopyMatricesAndTracksFrom_AC_V000_to_V1210(old, this);
  const CAtom name = old->GetName();
  old->SetName(CAtom("RFCOldToDestroy_BeingRenamed"));
  SetName(name);
  SetMemberValue(this, __DecoratorAxis, old->GetDecoratorAxis());

  CCharacter* character = CCharacter::FindCharacter(this);
  // Without a character there are no layers to search; matrices and names have already been
  // carried over by then.
  if (!character) return;
  std::vector<CAnimTrackReverseFoot*> tracks;
  character->GetChildrenOfKindRec(tracks);
  for (CAnimTrackReverseFoot* track : tracks)
    if (track->GetTarget() == old) CopyTrackInfoFrom(FirstInfoOf<CReverseFootTrackInfo>(*track), old);
}

void CReverseFootController2::CopyMatricesAndTracksFrom_AC_V000_to_V1210(CObject3D* from, CObject3D* to) {
  to->CopyPoseMatricesFrom_AC(from);
  CCharacter* character = CCharacter::FindCharacter(this);
  if (!character) return;
  // Collected first: the copies add tracks to the same layers.
  std::vector<CAnimTrack*> sources;
  for (CAnimTrack* track : LegacyTracksBelow(*character)) {
    CDataObject* parent = track->GetParent();
    // Only tracks directly inside a layer are taken, which is what makes the cast in the next loop
    // valid.
    if (track->GetTarget() == from && parent && parent->IsKindOf(CAnimStack::ClassReg()))
      sources.push_back(track);
  }
  for (CAnimTrack* source : sources) {
    auto* stack = static_cast<CAnimStack*>(source->GetParent());
    stack->CleanTrackList();
    // An existing track for the target is filled again rather than doubled.
    CAnimTrack* copy = LegacyTrackFor(*stack, to);
    if (!copy) {
      // The old controller's track needs the reverse-foot class, so that SetupAdditionalInfo gives
      // it a CReverseFootTrackInfo2 for this target. Locators get a plain track.
      copy = from->IsKindOf(CReverseFootController::ClassReg()) ? CAnimTrackReverseFoot::Create_()
                                                                : CAnimTrack::Create_();
      copy->SetupAdditionalInfo(stack, to);
    }
    copy->CopyKeysFrom(*source);
  }
}

// Converts the per-key foot values of one layer. Both the new track and the tracks of the three
// old IK controllers are looked up in the layer that holds the old track. A null info ends the
// work quietly.
void CReverseFootController2::CopyTrackInfoFrom(CReverseFootTrackInfo* oldInfo, CReverseFootController* old) {
  CDataObject* oldTrack = oldInfo ? oldInfo->GetParent() : nullptr;
  CDataObject* stack = oldTrack ? oldTrack->GetParent() : nullptr;
  if (!stack) return;
  CAnimTrack* track = LegacyChildTrackFor(*stack, this);
  CReverseFootTrackInfo2* info = track ? FirstInfoOf<CReverseFootTrackInfo2>(*track) : nullptr;
  // The three IK controllers of the old rig give the foot's reference records.
  const CIKTrackInfo* ik[3] = {nullptr, nullptr, nullptr};
  const CReferenceArray<CIKControllerForRF>& iks = old->GetIKs();
  for (size_t i = 0; i < 3 && i < iks.GetCount(); ++i)
    if (const CAnimTrack* ikTrack = LegacyChildTrackFor(*stack, iks.GetAt(i)))
      ik[i] = FirstInfoOf<CIKTrackInfo>(*ikTrack);
  if (!info || !ik[0] || !ik[1] || !ik[2]) {
    Warn(QStringLiteral("The reverse foot %1 lacks the tracks of its three IK controllers; its foot keys are "
                        "left at their defaults.")
             .arg(Quoted(*old)));
    return;
  }
  // The old info sets the number of keys; the new list is grown or cut at its end to match.
  const auto n = static_cast<uint32_t>(oldInfo->InfoList.size());
  CArrayElementsAccessor<ReverseFootTrackKey2> keys(info, CReverseFootTrackInfo2::__InfoList);
  const auto size = static_cast<uint32_t>(keys.Array().size());
  if (n > size)
    keys.Insert(size, n - size);
  else if (n < size)
    keys.Remove(n, size - n);
  struct TangentPair {
    const CMemberArrayStructAtom<float>& member;
    const std::vector<float>& source;
  };
  const TangentPair tangents[] = {
      {CReverseFootTrackInfo2::__PoleAngleTInList, oldInfo->PoleAngleTInList},
      {CReverseFootTrackInfo2::__RollAngleTInList, oldInfo->RollAngleTInList},
      {CReverseFootTrackInfo2::__BankAngleTInList, oldInfo->BankAngleTInList},
      {CReverseFootTrackInfo2::__TwistAngleTInList, oldInfo->TwistAngleTInList},
      {CReverseFootTrackInfo2::__PoleAngleTOutList, oldInfo->PoleAngleTOutList},
      {CReverseFootTrackInfo2::__RollAngleTOutList, oldInfo->RollAngleTOutList},
      {CReverseFootTrackInfo2::__BankAngleTOutList, oldInfo->BankAngleTOutList},
      {CReverseFootTrackInfo2::__TwistAngleTOutList, oldInfo->TwistAngleTOutList},
  };
  for (const TangentPair& pair : tangents) {
    CArrayElementsAccessor<float> list(info, pair.member);
    // All eight tangent lists get exactly one entry per key, with 0 where the old list is shorter.
    list.Array().resize(n, 0.f);
    for (uint32_t i = 0; i < n; ++i) {
      list.MarkElement(i);
      list.Array()[i] = i < pair.source.size() ? pair.source[i] : 0.f;
    }
  }
  // A record array of `key` of IK info `which`, or none where the document has fewer keys.
  auto refs = [&ik](int which, uint32_t key) -> const std::vector<IKBaseRefInfo>* {
    // The pointer refers into the old info, so it is valid only while that list is left unchanged.
    return key < ik[which]->InfoList.size() ? &ik[which]->InfoList[key].RefArray : nullptr;
  };
  auto record = [](const std::vector<IKBaseRefInfo>* list, size_t index) {
    // Returned by value, with a default record standing in when the key or the index does not
    // exist.
    return list && index < list->size() ? (*list)[index] : IKBaseRefInfo();
  };
  for (uint32_t i = 0; i < n; ++i) {
    keys.MarkElement(i);
    const ReverseFootTrackKey& k = oldInfo->InfoList[i];
    ReverseFootTrackKey2& e = keys.Array()[i];
    e.RollAngle = k.RollAngle;
    e.TwistAngle = k.TwistAngle;
    e.BankAngle = k.BankAngle;
    e.RollAngleTangentInfo = k.RollAngleTangentInfo;
    e.TwistAngleTangentInfo = k.TwistAngleTangentInfo;
    e.BankAngleTangentInfo = k.BankAngleTangentInfo;
    // The old pole angle feeds two fields: this one and the pole angle of the IK part.
    e.LocalDrivingRefPoleAngle = k.PoleAngle;
    e.IKTrackKeySub.PoleAngle = k.PoleAngle;
    // Only the lowest flag bit is carried over, so flags of 5 become 1.
    e.IKTrackKeySub.Flags = k.Flags & 1u;
    // The reference pole angle comes from the first IK controller, or is 0 where that one has
    // fewer keys.
    e.IKTrackKeySub.RefPoleAngle = i < ik[0]->InfoList.size() ? ik[0]->InfoList[i].RefPoleAngle : 0.f;
    e.IKTrackKeySub.PoleAngleTangentInfo = k.PoleAngleTangentInfo;
    std::vector<IKBaseRefInfo>& out = e.IKTrackKeySub.RefArray;
    out.resize(5);
    const auto* r0 = refs(0, i);
    const auto* r1 = refs(1, i);
    const auto* r2 = refs(2, i);
    // The three controllers supply the first four records; the fifth is not written from the old
    // rig.
    out[0] = record(r0, 0);
    out[1] = record(r0, 1);
    // Where one IK controller's chain meets the next, the two records are multiplied into one. The
    // order matters: the earlier controller's matrix stands on the left. A missing record counts
    // as a default one in the product.
    out[2] = FromMatrix(ToMatrix(record(r0, 2)) * ToMatrix(record(r1, 0)));
    out[3] = FromMatrix(ToMatrix(record(r1, 1)) * ToMatrix(record(r2, 0)));
  }
}

// Builds the current controller from this one and leaves this one in place. Nothing is created
// without a character to hold it.
void CReverseFootController2::TransferToVKController_AC_to_V2000() {
  CCharacter* character = CCharacter::FindCharacter(this);
  if (!character) return;
  CControllerReverseFoot* controller = CControllerReverseFoot::Create_();
  {
    CRefArrayAccessor<CObject3D> joints(controller, CControllerIK::__JointsString);
    // Empty leg entries are dropped, so the new joint list can be shorter than the leg. It has to
    // be filled before Init, which is called without any other mention of the joints.
    for (size_t i = 0; i < _legSkeleton.GetCount(); ++i)
      if (CJoint* joint = _legSkeleton.GetAt(i)) joints.Insert(0xFFFFFFFFu, joint);
  }
  controller->SetParent(character);
  controller->Init(true);
  controller->OnAfterConstructionPublic();
  // Written after Init so that the values of this controller are the ones that remain.
  SetMemberValue(controller, CDataObject::__Name, GetName());
  SetMemberValue(controller, CControllerIK::__DecoratorAxis, _decoratorAxis);
  SetMemberValue(controller, CObject3D::__LTM, GetLTM());
  SetMemberValue(controller, CControllerReverseFoot::__RollAxisToes, _rollAxisToes);
  SetMemberValue(controller, CControllerReverseFoot::__RollAxisPlant, _rollAxisPlant);
  controller->CopyPoseMatricesFrom_AC(this);
  for (unsigned j = 0; j < static_cast<unsigned>(ShoeCount); ++j) {
    CReverseFootLocator* mine = j < _shoe.GetCount() ? _shoe.GetAt(j) : nullptr;
    CReverseFootLocator_VK* theirs = controller->GetLocator(j);
    // Locators are paired by index, and a gap on either side skips that pair only.
    if (!mine || !theirs) continue;
    theirs->CopyPoseMatricesFrom_AC(mine);
    // Each object moves its own tracks: the locators here, the controller's after the loop.
    TranslateAllTracksToVK_AC_to_V2000(*mine, theirs);
  }
  TranslateAllTracksToVK_AC_to_V2000(*this, controller);
}

// Returns the new controller, or null if the rig cannot be converted. The old controller is not
// erased here; it stays under a placeholder name once the conversion has run. The leg, shoe and IK
// checks come before anything is created or changed.
CReverseFootController2* TranslateFirstGenerationReverseFoot(CReverseFootController& old) {
  const CReferenceArray<CJoint>& leg = old.GetLegSkeleton();
  // The plant joint is entry 3 of the old leg, even if the leg is longer.
  CJoint* j = leg.GetCount() >= 4 ? leg.GetAt(3) : nullptr;
  CCharacter* character = CCharacter::FindCharacter(&old);
  if (!j || !character) {
    Warn(QStringLiteral("The reverse foot %1 has fewer than four leg joints and is left out.")
             .arg(Quoted(old)));
    return nullptr;
  }
  // A document's counts are not trusted: the shoe and the IK controllers must all be there.
  const CReferenceArray<CReverseFootLocator>& shoe = old.GetShoe();
  bool shoeComplete = shoe.GetCount() >= CReverseFootController2::ShoeCount;
  // The flag in the condition ends the loop at the first empty entry.
  for (size_t i = 0; shoeComplete && i < static_cast<size_t>(CReverseFootController2::ShoeCount); ++i)
    shoeComplete = shoe.GetAt(i) != nullptr;
  if (!shoeComplete) {
    Warn(QStringLiteral("The reverse foot %1 has fewer than seven shoe locators and is left out.")
             .arg(Quoted(old)));
    return nullptr;
  }
  const CReferenceArray<CIKControllerForRF>& iks = old.GetIKs();
  if (iks.GetCount() < 3 || !iks.GetAt(0) || !iks.GetAt(1) || !iks.GetAt(2)) {
    Warn(QStringLiteral("The reverse foot %1 has fewer than three IK controllers and is left out.")
             .arg(Quoted(old)));
    return nullptr;
  }
  CReverseFootController2* controller = CReverseFootController2::Create_();
  // Parent-scale compensation off on the plant joint.
  {
    const uint32_t flags =
        j->GetFlags() & ~(CObject3D::FlagCompensateScale | CObject3D::FlagCompensateScaleToo);
    // Clears just the two compensation bits and keeps the joint's other flags.
    SetMemberValue(j, CObject3D::__Flags, flags);
  }
  // The four joints ending at j, from the top down; an ancestor that is not a joint leaves an
  // empty entry, a missing one ends the walk.
  {
    CRefArrayAccessor<CJoint> accessor(controller, CReverseFootController2::__LegSkeleton);
    CDataObject* walk = j;
    for (int step = 0; step < 4 && walk; ++step) {
      // Inserting at the front while walking upwards puts the topmost joint first and j last, the
      // order in which Init expects ankle and plant at the end.
      accessor.Insert(0, walk->IsKindOf(CJoint::ClassReg()) ? static_cast<CJoint*>(walk) : nullptr);
      walk = walk->GetParent();
    }
  }
  // Init looks for the character above the controller, so the parent must be set first.
  controller->SetParent(character);
  // Named as the old controller from the start, so that a warning of the set-up names it.
  controller->SetName(old.GetName());
  if (!controller->Init()) {
    // The controller is already in the document by now and has to be removed from it again.
    controller->Erase();
    return nullptr;
  }
  controller->OnAfterConstructionPublic();
  // Comes after Init because it copies into the locators that Init creates, replacing their
  // computed placement with the old poses.
  controller->TranslateFromOldRFC_AC_V000_to_V1210(&old);
  return controller;
}
