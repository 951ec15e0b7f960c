/*
 * Keeps the Spinner's current mode and one options word per mode, holding that mode's frame bits
 * and the move/rotate/scale focus bit. A change of "Mode" only invalidates the options array; the
 * focus bit is moved later, in UpdateMemberValue, when GetOptionsArray asks for the current value.
 * Methods that change frames work on a copy of the whole array and write it back through
 * SetMemberValue only if it differs. The pivot switches are a separate bit mask, looked up by the
 * transform mode that a hook supplies.
 */
#include "app/preferences/SpinnerPreferences.h"

#include "app/preferences/Preferences.h"
#include "app/preferences/PreferencesHooks.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

#include <vector>

POM_SMART_STRUCT_ROOT_CLASS(SpinnerModeOptions);
POM_MEMBER(SpinnerModeOptions, Flags, Flags, 0);
POM_SMART_STRUCT_SERIALIZER(SpinnerModeOptions, "SpinnerModeOptions");

POM_DATA_OBJECT_CLASS(CSpinnerPreferences, CPreferenceNode, "SpinnerPreferences", 0, "");
// The mode and the transform mode start afresh with every run.
POM_MEMBER(CSpinnerPreferences, TransformMode, _transformMode,
           CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored);
POM_MEMBER(CSpinnerPreferences, Mode, _mode,
           CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored);
// The frames are stored; the focus bit is recomputed from "Mode" when it is read.
POM_MEMBER(CSpinnerPreferences, OptionsArray, _optionsArray,
           CMemberAtomBase::FlagComputed | CMemberAtomBase::FlagNoUndo);
POM_MEMBER(CSpinnerPreferences, CompensatedScaleCoef, _compensatedScaleCoef, 0);
POM_MEMBER(CSpinnerPreferences, MoveDiscrete, _moveDiscrete, 0);
POM_MEMBER(CSpinnerPreferences, MoveStep, _moveStep, 0);
POM_MEMBER(CSpinnerPreferences, RotateDiscrete, _rotateDiscrete, 0);
POM_MEMBER(CSpinnerPreferences, RotateStep, _rotateStep, 0);
POM_MEMBER(CSpinnerPreferences, ScaleDiscrete, _scaleDiscrete, 0);
POM_MEMBER(CSpinnerPreferences, ScaleStep, _scaleStep, 0);
POM_MEMBER(CSpinnerPreferences, Flags, _flags, 0);
POM_MEMBER(CSpinnerPreferences, SnapAxisPixelThreshold, _snapAxisPixelThreshold, 0);
POM_MEMBER(CSpinnerPreferences, PivotMask, _pivotMask, 0);
POM_MEMBER(CSpinnerPreferences, ComboMoveRotateMode, _comboMoveRotateMode, 0);
POM_MEMBER(CSpinnerPreferences, SyncMoveRotateModes, _syncMoveRotateModes, 0);
POM_MEMBER(CSpinnerPreferences, SnapAngleThreshold, _snapAngleThreshold, 0);
POM_MEMBER(CSpinnerPreferences, BlendShapesQuadrantSelection, _blendShapesQuadrantSelection, 0);
POM_MEMBER(CSpinnerPreferences, StickyAim, _stickyAim, 0);
POM_MEMBER(CSpinnerPreferences, StickySecondAxis, _stickySecondAxis, 0);
POM_MEMBER(CSpinnerPreferences, StickySecondAxisKeepDirection, _stickySecondAxisKeepDirection, 0);
POM_PREFERENCE_NODE(CSpinnerPreferences, 7.0f);

namespace {
constexpr int kSpinnerPreferencesText = 430;  // "Spinner preferences"
}  // namespace

CSpinnerPreferences::CSpinnerPreferences() : CPreferenceNode(CLocalString(kSpinnerPreferencesText)) {}

CSpinnerPreferences::~CSpinnerPreferences() = default;

CSpinnerPreferences* CSpinnerPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CSpinnerPreferences>();
}

const std::array<SpinnerModeOptions, CSpinnerPreferences::ModeCount>& CSpinnerPreferences::GetOptionsArray()
    const {
  // Reading is what triggers the pending focus update, so a const getter has to cast const away.
  // Code that reads _optionsArray directly may see an old focus bit, though the frame bits do not
  // depend on this update.
  const_cast<CSpinnerPreferences*>(this)->DoUpdateMemberValue(__OptionsArray);
  return _optionsArray;
}

// World is tested first and wins if both frame bits are set: 0x5 gives 1. The focus bit plays no
// part, so 0x2 alone is local.
unsigned CSpinnerPreferences::FrameOf(uint32_t flags) {
  if (flags & SpinnerModeOptions::FlagWorld) return OrientationWorld;
  if (flags & SpinnerModeOptions::FlagScreen) return OrientationScreen;
  return OrientationLocal;
}

// Both frame bits are cleared first so that at most one is left, and the other bits survive: 0x3
// (world with focus) given the screen frame becomes 0x6. A frame code other than 1 or 2 leaves the
// word local.
uint32_t CSpinnerPreferences::WithFrame(uint32_t flags, unsigned frame) {
  flags &= ~(SpinnerModeOptions::FlagWorld | SpinnerModeOptions::FlagScreen);
  if (frame == OrientationWorld) flags |= SpinnerModeOptions::FlagWorld;
  if (frame == OrientationScreen) flags |= SpinnerModeOptions::FlagScreen;
  return flags;
}

unsigned CSpinnerPreferences::GetOrientation(int32_t mode) const {
  if (mode < 0 || mode >= ModeCount) return OrientationLocal;
  return FrameOf(_optionsArray[static_cast<size_t>(mode)].Flags);
}

int CSpinnerPreferences::WhoHadMRSFocus() const {
  const std::array<SpinnerModeOptions, ModeCount>& options = GetOptionsArray();
  for (int mode = 0; mode < ModeCount; ++mode)
    if (options[static_cast<size_t>(mode)].Flags & SpinnerModeOptions::FlagMRSFocus) return mode;
  return ModeMove;
}

void CSpinnerPreferences::ChangeFlagOfTreatedMode(uint32_t& flags, uint32_t source) {
  // Local, world, screen, local again; the source's frame when there is one, else the word's own.
  const unsigned from = FrameOf(source ? source : flags);
  flags = WithFrame(flags, (from + 1) % 3);
}

void CSpinnerPreferences::SyncrhonizeAllTreatedModes(uint32_t& flags, uint32_t source) {
  // Unlike in ChangeFlagOfTreatedMode, a source of 0 is taken literally as the local frame. The
  // target keeps its own focus bit.
  flags = WithFrame(flags, FrameOf(source));
}

bool CSpinnerPreferences::CycleFrame() {
  const int32_t mode = _mode;
  if (mode == ModeScale || mode == ModeScaleCompensated) return false;
  if (mode < 0 || mode >= ModeCount) return false;
  // The current mode goes first and may be inserted again with its group; the loop skips the
  // repeat. In mode 1 with shared frames the list is 1, 0, 1, 3 and the third entry is passed
  // over. A blendshape mode stays alone in the list.
  std::vector<int32_t> list{mode};
  const bool moveRotate = mode == ModeMove || mode == ModeRotate || mode == ModeRotateKeepChildren;
  if (_syncMoveRotateModes && moveRotate)
    list.insert(list.end(), {ModeMove, ModeRotate, ModeRotateKeepChildren});
  else if (mode == ModeRotate || mode == ModeRotateKeepChildren)
    list.insert(list.end(), {ModeRotate, ModeRotateKeepChildren});
  // GetOptionsArray refreshes the focus bit before the copy is taken, so the comparison with
  // _optionsArray at the end sees only frame changes.
  std::array<SpinnerModeOptions, ModeCount> options = GetOptionsArray();
  // With shared frames the mode's own frame, read before any change, decides for every listed mode.
  const bool shared = _syncMoveRotateModes;
  const uint32_t sourceFrame = FrameOf(options[static_cast<size_t>(mode)].Flags);
  for (size_t i = 0; i < list.size(); ++i) {
    // Without this, a rotate mode cycling on its own word would advance twice in one press.
    if (i > 0 && list[i] == mode) continue;
    uint32_t& flags = options[static_cast<size_t>(list[i])].Flags;
    if (shared)
      flags = WithFrame(flags, (sourceFrame + 1) % 3);
    else
      ChangeFlagOfTreatedMode(flags, 0);
  }
  if (options != _optionsArray) SetMemberValue(this, __OptionsArray, options);
  return true;
}

void CSpinnerPreferences::SetFrame(unsigned frame) {
  const int32_t mode = _mode;
  if (mode < 0 || mode >= ModeCount) return;
  std::array<SpinnerModeOptions, ModeCount> options = GetOptionsArray();
  uint32_t& flags = options[static_cast<size_t>(mode)].Flags;
  flags = WithFrame(flags, frame);
  if (options != _optionsArray) SetMemberValue(this, __OptionsArray, options);
  // Must follow the write above, because the synchronisation reads the current mode's frame from
  // the member again.
  if (_syncMoveRotateModes) SynchronizeMoveRotateFrames();
}

void CSpinnerPreferences::SynchronizeMoveRotateFrames() {
  if (!_syncMoveRotateModes) return;
  const int32_t mode = _mode;
  if (mode < 0 || mode >= ModeCount) return;
  std::array<SpinnerModeOptions, ModeCount> options = GetOptionsArray();
  // The source may be a mode outside the three, such as a scale mode; it then gives its frame to
  // all of them. Modes other than 0, 1 and 3 never receive one here.
  const uint32_t source = options[static_cast<size_t>(mode)].Flags;
  for (int32_t other : {ModeMove, ModeRotate, ModeRotateKeepChildren})
    if (other != mode) SyncrhonizeAllTreatedModes(options[static_cast<size_t>(other)].Flags, source);
  if (options != _optionsArray) SetMemberValue(this, __OptionsArray, options);
}

void CSpinnerPreferences::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CPreferenceNode::OnMemberChanged(name, oldValue);
  if (name == __Mode) {
    InvalidateMember(__OptionsArray);
  } else if (name == __SyncMoveRotateModes && _syncMoveRotateModes) {
    SynchronizeMoveRotateFrames();
  }
}

void CSpinnerPreferences::UpdateMemberValue(const CMemberAtomBase& member) {
  CPreferenceNode::UpdateMemberValue(member);
  if (member != __OptionsArray) return;
  // Leaving before the bits are cleared is what preserves the focus during blendshape modes: with
  // the bit on mode 1, a switch to mode 6 leaves it there and WhoHadMRSFocus still answers 1.
  if (_mode < ModeMove || _mode > ModeScaleCompensated) return;
  for (SpinnerModeOptions& options : _optionsArray) options.Flags &= ~SpinnerModeOptions::FlagMRSFocus;
  _optionsArray[static_cast<size_t>(_mode)].Flags |= SpinnerModeOptions::FlagMRSFocus;
}

unsigned char CSpinnerPreferences::GetTransformFlags() const {
  return static_cast<unsigned char>((IsPivotOn() ? 1 : 0) | (_stickyAim ? 2 : 0) |
                                    (_stickySecondAxis ? 4 : 0) | (_stickySecondAxisKeepDirection ? 8 : 0));
}

bool CSpinnerPreferences::GetPivotValue(int transformMode) const {
  // The bound keeps the shift count between 0 and 31, as shifting a 32-bit value further is
  // undefined. The default mask 10 is binary 1010, so modes 2 and 4 are on.
  if (transformMode < 1 || transformMode > 32) return false;
  return (_pivotMask >> (transformMode - 1)) & 1u;
}

void CSpinnerPreferences::SetPivotValue(int transformMode, bool on) {
  if (transformMode < 1 || transformMode > 32) return;
  const uint32_t bit = 1u << (transformMode - 1);
  // Only the one bit changes: switching mode 1 on turns a mask of 10 into 11.
  SetMemberValue(this, __PivotMask, on ? (_pivotMask | bit) : (_pivotMask & ~bit));
}

bool CSpinnerPreferences::IsPivotOn() const {
  auto hook = PreferencesHooks().currentCharacterTransformMode;
  // The hook is tested before it is called, and a mode it returns outside 1 to 32 also gives
  // false.
  return hook && GetPivotValue(hook());
}

void CSpinnerPreferences::OnFileLoaded() {
  CPreferenceNode::OnFileLoaded();
  // The mask is an ordinary stored member, so a value read from the file has to be replaced here,
  // after loading.
  if (_pivotMask != DefaultPivotMask) SetMemberValue(this, __PivotMask, DefaultPivotMask);
  std::array<SpinnerModeOptions, ModeCount> options = _optionsArray;
  // Only the world bit is removed: a scale mode stored as world comes back local, one stored as
  // screen stays screen.
  options[ModeScale].Flags &= ~SpinnerModeOptions::FlagWorld;
  options[ModeScaleCompensated].Flags &= ~SpinnerModeOptions::FlagWorld;
  if (options != _optionsArray) SetMemberValue(this, __OptionsArray, options);
}
