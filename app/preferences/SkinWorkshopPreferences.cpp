/*
 * Registers the skin workshop's settings with the object model and repairs them once a node has
 * been loaded. Defaults come from the field initialisers in the header. OnObjectLoaded then
 * spreads values from older documents over the members that replaced them, and after that forces
 * the influence and smoothing counts into range. It brings a member up to date with
 * DoUpdateMemberValue before reading its field, and makes its corrections through SetMemberValue
 * instead of assigning the field.
 */
#include "app/preferences/SkinWorkshopPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"

#include <cmath>

POM_DATA_OBJECT_CLASS(CSkinWorkshopPreferences, CPreferenceNode, "SkinWorkshopPreferences", 0, "");
POM_MEMBER(CSkinWorkshopPreferences, PaintTool, _paintTool, 0);
POM_MEMBER(CSkinWorkshopPreferences, BrushType, _brushType, 0);
POM_MEMBER(CSkinWorkshopPreferences, PaintMode, _paintMode, 0);
POM_MEMBER(CSkinWorkshopPreferences, PaintModeRigid, _paintModeRigid, 0);
POM_MEMBER(CSkinWorkshopPreferences, IsAltMode, _isAltMode, 0);
POM_MEMBER(CSkinWorkshopPreferences, RadiusFactor, _radiusFactor, 0);
POM_MEMBER(CSkinWorkshopPreferences, BlendshapeRadiusFactor, _blendshapeRadiusFactor, 0);
POM_MEMBER(CSkinWorkshopPreferences, Value, _value, 0);
POM_MEMBER(CSkinWorkshopPreferences, ValueModeAdd, _valueModeAdd, 0);
POM_MEMBER(CSkinWorkshopPreferences, ValueModeAim, _valueModeAim, 0);
POM_MEMBER(CSkinWorkshopPreferences, FrontBack, _frontBack, 0);
POM_MEMBER(CSkinWorkshopPreferences, FrontBackPaint, _frontBackPaint, 0);
POM_MEMBER(CSkinWorkshopPreferences, FrontBackSelect, _frontBackSelect, 0);
POM_MEMBER(CSkinWorkshopPreferences, Scanner, _scanner, 0);
POM_MEMBER(CSkinWorkshopPreferences, Strength, _strength, 0);
POM_MEMBER(CSkinWorkshopPreferences, ValueStepOn, _valueStepOn, 0);
POM_MEMBER(CSkinWorkshopPreferences, ValueStep, _valueStep, 0);
POM_MEMBER(CSkinWorkshopPreferences, WeightStepOn, _weightStepOn, 0);
POM_MEMBER(CSkinWorkshopPreferences, WeightStep, _weightStep, 0);
POM_MEMBER(CSkinWorkshopPreferences, StrengthStepOn, _strengthStepOn, 0);
POM_MEMBER(CSkinWorkshopPreferences, StrengthStep, _strengthStep, 0);
POM_MEMBER(CSkinWorkshopPreferences, NumPrecision, _numPrecision, 0);
POM_MEMBER(CSkinWorkshopPreferences, SpinnerStep, _spinnerStep, 0);
POM_MEMBER(CSkinWorkshopPreferences, PruneLimit, _pruneLimit, 0);
POM_MEMBER(CSkinWorkshopPreferences, HideManipWhenPaint, _hideManipWhenPaint, 0);
POM_MEMBER(CSkinWorkshopPreferences, MirrorSkinOnDifferentMeshes, _mirrorSkinOnDifferentMeshes, 0);
POM_MEMBER(CSkinWorkshopPreferences, RigidSkinningAlgorithm, _rigidSkinningAlgorithm, 0);
POM_MEMBER(CSkinWorkshopPreferences, VoxelAccuracy, _voxelAccuracy, 0);
POM_MEMBER(CSkinWorkshopPreferences, NbMaxJoints, _nbMaxJoints, 0);
POM_MEMBER(CSkinWorkshopPreferences, FaceIteration, _faceIteration, 0);
POM_MEMBER(CSkinWorkshopPreferences, BodyIteration, _bodyIteration, 0);
POM_MEMBER(CSkinWorkshopPreferences, AutoSweepValue, _autoSweepValue, 0);
POM_MEMBER(CSkinWorkshopPreferences, SmoothFactorPostProcess, _smoothFactorPostProcess, 0);
POM_MEMBER(CSkinWorkshopPreferences, SameWeightDistanceCoef, _sameWeightDistanceCoef, 0);
POM_PREFERENCE_NODE(CSkinWorkshopPreferences, 5.0f);

namespace {
constexpr int kSkinWorkshopPreferencesText = 429;  // "Skin Atelier preferences"
}  // namespace

CSkinWorkshopPreferences::CSkinWorkshopPreferences()
    : CPreferenceNode(CLocalString(kSkinWorkshopPreferencesText)) {}

CSkinWorkshopPreferences::~CSkinWorkshopPreferences() = default;

CSkinWorkshopPreferences* CSkinWorkshopPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CSkinWorkshopPreferences>();
}

void CSkinWorkshopPreferences::OnObjectLoaded() {
  CPreferenceNode::OnObjectLoaded();
  const CFileObject* document = GetFileRoot();
  // Without a file root there is no version to compare, and the range checks at the end are
  // skipped too.
  if (!document) return;
  if (document->VersionNumberIsStrictlyPreviousTo(-1, 3, 6, 5)) {
    // The field is read directly just below, so it has to be current first. An old value of 0.4
    // ends up in both the add and the aim member.
    DoUpdateMemberValue(__Value);
    SetMemberValue(this, __ValueModeAdd, _value);
    SetMemberValue(this, __ValueModeAim, _value);
  }
  if (document->VersionNumberIsStrictlyPreviousTo(19, 2, 1, 0)) {
    // Both successors take the old switch as it is: when it is off, selecting is switched off as
    // well, although a new node starts with _frontBackSelect on.
    DoUpdateMemberValue(__FrontBack);
    SetMemberValue(this, __FrontBackPaint, _frontBack);
    SetMemberValue(this, __FrontBackSelect, _frontBack);
  }
  // Values the page cannot give are brought back into its ranges: a binding needs 1 to 8
  // influences, and a smoothing count above the cap would run for hours.
  DoUpdateMemberValue(__NbMaxJoints);
  // An outside count goes back to the default, not to the nearest bound: 0 and 12 both become 2,
  // while 8 stays.
  if (_nbMaxJoints < 1 || _nbMaxJoints > 8) SetMemberValue(this, __NbMaxJoints, int32_t{2});
  for (const CMemberStructAtom<float>* member : {&__FaceIteration, &__BodyIteration}) {
    DoUpdateMemberValue(*member);
    // The atom's address decides which field is read. Any atom other than __FaceIteration reads
    // _bodyIteration, so a third entry in the list would need its own case here.
    const float value = member == &__FaceIteration ? _faceIteration : _bodyIteration;
    // NaN fails every ordered comparison and would pass both range tests, hence the explicit
    // check. NaN and -3 become 0, 2500 and infinity become 1000, and 5 is left alone.
    if (std::isnan(value) || value < 0.f)
      SetMemberValue(this, *member, 0.f);
    else if (value > kMaxSmoothIterations)
      SetMemberValue(this, *member, kMaxSmoothIterations);
  }
}
