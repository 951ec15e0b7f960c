/*
 * Keeps a skeleton's aim and up axes in two forms that have to agree: an axis number with a
 * reverse flag, and a single signed number. A change to either form reaches OnMemberChanged, which
 * works out the other, resolves a clash between the two axes and writes all five members, while
 * _keepingAxes turns away the changes its own writes report. On loading, OnObjectLoaded replaces
 * axis numbers out of range, and OnFileLoaded takes eight settings from the CIKPreferences node of
 * an older document.
 */
#include "app/preferences/SkeletonPreferences.h"

#include "app/preferences/IKPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Chunk.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"

#include <cstring>
#include <optional>
#include <utility>

POM_DATA_OBJECT_CLASS(CSkeletonPreferences, CPreferenceNode, "SkeletonPreferences", 0, "");
POM_MEMBER(CSkeletonPreferences, JointAim, _jointAim, 0);
POM_MEMBER(CSkeletonPreferences, JointUp, _jointUp, 0);
POM_MEMBER(CSkeletonPreferences, JointAimInt, _jointAimInt, 0);
POM_MEMBER(CSkeletonPreferences, JointUpInt, _jointUpInt, 0);
POM_MEMBER(CSkeletonPreferences, Flags, _flags, 0);
POM_MEMBER(CSkeletonPreferences, SnapAxisPixelThreshold, _snapAxisPixelThreshold, 0);
POM_MEMBER(CSkeletonPreferences, TargetRenderSize, _targetRenderSize, 0);
POM_MEMBER(CSkeletonPreferences, BankAngleMax, _bankAngleMax, 0);
POM_MEMBER(CSkeletonPreferences, TwistAngleMax, _twistAngleMax, 0);
POM_MEMBER(CSkeletonPreferences, RollAngleBackMax, _rollAngleBackMax, 0);
POM_MEMBER(CSkeletonPreferences, RollAnglePreMax, _rollAnglePreMax, 0);
POM_MEMBER(CSkeletonPreferences, RollAngleToesMax, _rollAngleToesMax, 0);
POM_MEMBER(CSkeletonPreferences, RollAngleFullMax, _rollAngleFullMax, 0);
POM_MEMBER(CSkeletonPreferences, SnapAngleThreshold, _snapAngleThreshold, 0);
POM_PREFERENCE_NODE(CSkeletonPreferences, 4.0f);

namespace {

constexpr int kSkeletonPreferencesText = 427;  // "Rig Atelier preferences"
constexpr uint8_t kDefaultAim = 2;
constexpr uint8_t kDefaultUp = 1;

// The member's value before the change, read from the start of its stored bytes without moving
// the chunk (undo keeps using it); nothing when there is no such record.
template <class T>
std::optional<T> PreviousValue(const CChunk* oldValue) {
  // A record shorter than T counts as missing, so the copy cannot read past its end; callers then
  // fall back on OtherAxis.
  if (!oldValue || oldValue->GetLength() < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, oldValue->GetData(), sizeof(T));
  return value;
}

// A signed axis as an axis number 0..2 (values from files may lie anywhere).
int32_t AxisOf(int32_t signedAxis) {
  // A remainder can be negative in C++, hence the added 3: -1 stays -1, becomes 2 and ends as 2,
  // while 5 also ends as 2.
  return ((signedAxis % 3) + 3) % 3;
}

// The axis other than `taken` with the lowest number.
uint8_t OtherAxis(uint8_t taken) {
  // Gives 1 for 0 and 0 for everything else, so the result differs from `taken` whatever it is.
  return taken == 0 ? 1 : 0;
}

}  // namespace

CSkeletonPreferences::CSkeletonPreferences() : CPreferenceNode(CLocalString(kSkeletonPreferencesText)) {}

CSkeletonPreferences::~CSkeletonPreferences() = default;

CSkeletonPreferences* CSkeletonPreferences::Find() {
  // The first call may load the preferences file, through GetPrefNode.
  return CPreferences::Get()->GetPrefNode<CSkeletonPreferences>();
}

// On a clash the replaced value moves to the other axis: with aim 2 and up 1, choosing aim 1 makes
// up 2. A change of the flags moves no axis and only leads to new signed numbers.
void CSkeletonPreferences::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CPreferenceNode::OnMemberChanged(name, oldValue);
  // The writes below report their own changes; the values are already consistent then.
  if (_keepingAxes) return;
  // The new set is worked out on copies and is complete before the first member is written.
  uint8_t aim = _jointAim;
  uint8_t up = _jointUp;
  uint8_t flags = _flags;
  if (name == __JointAim || name == __JointUp || name == __Flags) {
    // Choosing the second axis equal to the aim axis (or the reverse) swaps them.
    if (aim == up && name == __JointAim)
      up = PreviousValue<uint8_t>(oldValue).value_or(OtherAxis(aim));
    else if (aim == up && name == __JointUp)
      aim = PreviousValue<uint8_t>(oldValue).value_or(OtherAxis(up));
  } else if (name == __JointAimInt || name == __JointUpInt) {
    int32_t aimInt = _jointAimInt;
    int32_t upInt = _jointUpInt;
    // Compared without the sign, so 1 and 4 clash too. With aimInt 5 and upInt 1, choosing aimInt
    // 4 gives axis 1 twice; upInt then takes the old 5, which leaves aim 1 and up 2, both
    // reversed.
    if (AxisOf(aimInt) == AxisOf(upInt)) {
      if (name == __JointAimInt)
        upInt = PreviousValue<int32_t>(oldValue).value_or(OtherAxis(static_cast<uint8_t>(AxisOf(aimInt))));
      else
        aimInt = PreviousValue<int32_t>(oldValue).value_or(OtherAxis(static_cast<uint8_t>(AxisOf(upInt))));
    }
    up = static_cast<uint8_t>(AxisOf(upInt));
    aim = static_cast<uint8_t>(AxisOf(aimInt));
    // Flag bits other than these two are kept. Anything above 2 counts as reversed: 7 gives axis 1
    // with the flag set, and UpdateSignedAxes then stores it as 4.
    flags = static_cast<uint8_t>((flags & ~(FlagReverseAim | FlagReverseUp)) |
                                 (aimInt > 2 ? FlagReverseAim : 0) | (upInt > 2 ? FlagReverseUp : 0));
  } else {
    return;
  }
  // Has to stay set through UpdateSignedAxes as well, because after its first write only one of
  // the signed numbers is new.
  _keepingAxes = true;
  SetMemberValue(this, __JointAim, aim);
  SetMemberValue(this, __JointUp, up);
  SetMemberValue(this, __Flags, flags);
  UpdateSignedAxes();
  _keepingAxes = false;
}

void CSkeletonPreferences::OnObjectLoaded() {
  CPreferenceNode::OnObjectLoaded();
  // An axis number beyond Z names no axis: both axes go back to their defaults together, so that
  // they stay two distinct axes.
  if (_jointAim > 2 || _jointUp > 2) {
    // With 7 and 2 stored, writing the aim makes both axes 2 for a moment; the guard keeps that
    // from being handled as a clash.
    _keepingAxes = true;
    SetMemberValue(this, __JointAim, kDefaultAim);
    SetMemberValue(this, __JointUp, kDefaultUp);
    _keepingAxes = false;
  }
  const int32_t aimInt = _jointAim + ((_flags & FlagReverseAim) ? 3 : 0);
  const int32_t upInt = _jointUp + ((_flags & FlagReverseUp) ? 3 : 0);
  if (aimInt != _jointAimInt || upInt != _jointUpInt) UpdateSignedAxes();
}

void CSkeletonPreferences::OnFileLoaded() {
  CPreferenceNode::OnFileLoaded();
  const CFileObject* document = GetFileRoot();
  if (!document || !document->VersionNumberIsStrictlyPreviousTo(19, 4, 6, 9)) return;
  const auto* old = static_cast<const CIKPreferences*>(document->GetChild(CIKPreferences::ClassReg()));
  if (!old) return;
  const std::pair<const CMemberStructAtom<float>*, const CMemberStructAtom<float>*> members[] = {
      {&CIKPreferences::__TargetRenderSize, &__TargetRenderSize},
      {&CIKPreferences::__BankAngleMax, &__BankAngleMax},
      {&CIKPreferences::__TwistAngleMax, &__TwistAngleMax},
      {&CIKPreferences::__RollAngleBackMax, &__RollAngleBackMax},
      {&CIKPreferences::__RollAnglePreMax, &__RollAnglePreMax},
      {&CIKPreferences::__RollAngleToesMax, &__RollAngleToesMax},
      {&CIKPreferences::__RollAngleFullMax, &__RollAngleFullMax},
      {&CIKPreferences::__SnapAngleThreshold, &__SnapAngleThreshold},
  };
  // None of these names is an axis member or the flags, so OnMemberChanged leaves the axes alone
  // during the copy.
  for (const auto& [from, to] : members)
    SetMemberValue(this, *to, from->Value(static_cast<const CDataObjectBase*>(old)));
}

// Reversed axes are numbered 3 higher: up axis 1 gives 1, or 4 with FlagReverseUp. The plain axes
// and the flags are the input here, so they must be written before this is called.
void CSkeletonPreferences::UpdateSignedAxes() {
  SetMemberValue(this, __JointUpInt, static_cast<int32_t>(_jointUp + ((_flags & FlagReverseUp) ? 3 : 0)));
  SetMemberValue(this, __JointAimInt, static_cast<int32_t>(_jointAim + ((_flags & FlagReverseAim) ? 3 : 0)));
}
