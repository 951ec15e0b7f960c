/*
 * Builds the Transform window and keeps what it shows in step with the current scene, animation,
 * layer and pose. Change notices mainly raise flags; OnRefresh then picks up the current objects
 * and either runs Update, which works out the shown object, its track and the channel masks again,
 * or has the rows re-read their values. The channel selection is a single bit mask that the group
 * buttons and check boxes both read and write through SetChannelSelection. Several tables are
 * matched by index alone, so their entries must stay in the same order.
 */
#include "transformui/TransformDialog.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/Animation.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/TransformPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/CharacterPose.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "transformui/TransformChannelRows.h"
#include "transformui/TransformChannels.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/ControlHost.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/lists/RenderListCtrl.h"

using namespace transformchannels;

namespace {

const CDataObjectRegBase* PreferenceNode() {
  return CTransformPreferences::ClassReg();
}

// An empty list under the rows that the window's size bar resizes.
class CListControlGhost : public CRenderListCtrl, public CRefOwner {
 public:
  // The list is named with GhostListText, the same text the size bar receives in the window's
  // constructor to refer to it.
  explicit CListControlGhost(CRenderControl* parent)
      : CRenderListCtrl(parent, CLocalString(CTransformDialog::GhostListText)) {
    ModifyStyle(StyleNoBackground | StyleNoFocusFrame | StyleFullWidthSelection, 0x20000000ul);
  }
  unsigned GetCount() const override { return 0; }
  void GetString(unsigned, QString& text) const override { text.clear(); }
};

// Both numbers become CLocalString names; the position of an entry in kRows is its channel number.
struct ChannelRow {
  unsigned editText;
  unsigned checkText;
};

// Edit and check box names of channels 0 to 16.
constexpr ChannelRow kRows[ChannelCount] = {{764, 744}, {765, 745}, {766, 746}, {767, 747}, {768, 748},
                                            {769, 749}, {770, 750}, {771, 751}, {772, 752}, {773, 753},
                                            {774, 754}, {775, 755}, {776, 756}, {777, 757}, {778, 758},
                                            {779, 759}, {780, 760}};

struct GroupEntry {
  const char* image;
  unsigned text;
};

// Runs parallel to GroupMasks and kGroupRows: entry g of all three describes the same button, so a
// group must be added or moved in each of them.
constexpr GroupEntry kGroups[CTransformDialog::GroupCount] = {{"Tran_But_MOVE.png", 730},
                                                              {"Tran_But_ROTATE.png", 739},
                                                              {"Tran_But_SCALE.png", 740},
                                                              {"Tran_But_POLEANGLE.png", 733},
                                                              {"Tran_But_REVERSEFOOTANGLES.png", 737},
                                                              {"Tran_But11.png", 729},
                                                              {"Tran_But_CAMERA.png", 727},
                                                              {"Tran_But_SpSw.png", 741}};

struct CommandEntry {
  unsigned text;
  const char* icon;
};

// Runs parallel to CommandActions. The first entry is built as a CRenderButtonResetTransform,
// whose tooltip depends on the context; the constructor makes the others in a loop.
constexpr CommandEntry kCommands[CTransformDialog::CommandCount] = {
    {CTransformDialog::ResetRiggingText, "Aux_Common_Reset.png"},
    {728, "Aux_Common_Copy.png"},
    {731, "Aux_Tran_Paste_Key.png"},
    {732, "Aux_Tran_Paste_Aft.png"},
    {742, "Aux_Common_Sym.png"},
    {735, "Aux_Reset_Freeze.png"}};

// The rows a group's connector reaches.
constexpr int kGroupRows[CTransformDialog::GroupCount] = {3, 3, 3, 1, 3, 2, 1, 1};

const CUserActionInfoBase* ActionNamed(const char* name) {
  const CAtom atom(name);
  return CUserActionManager::GetActionInfoBase(&atom);
}

// Guards the static casts to CScene below; a null object gives false.
bool InScene(const CDataObject* object) {
  return object && object->IsKindOf(CScene::ClassReg());
}

}  // namespace

// One bit per channel: 0x38 is bits 3 to 5, 0x1C00 is bits 10 to 12. The eight masks do not
// overlap and together give 0x1FFFF, which is channels 0 to 16.
const unsigned CTransformDialog::GroupMasks[GroupCount] = {0x7,    0x38,   0x1C0,  0x200,
                                                           0x1C00, 0x6000, 0x8000, 0x10000};
const char* const CTransformDialog::CommandActions[CommandCount] = {
    "ResetChannelValue", "CopyKeys", "PasteKeys", "PasteKeysAfter", "SymmetricalKeys", "ResetAndFreeze"};

CDialogReg<CTransformDialog> CTransformDialog::DialogReg(&PreferenceNode, 0);

// ---- Group buttons, check boxes, reset button ----

CRenderTransformChannelMasterButton::CRenderTransformChannelMasterButton(CTransformDialog* dialog,
                                                                         const CLocalString& name,
                                                                         const QString& image, unsigned mask)
    : CRenderButtonStampBoxScissored(dialog, name, image, QString()), _dialog(dialog), _mask(mask) {}

// A left click completes a partly selected group before it can clear it. With mask 0x7 and
// selection 0x1, the first click gives 0x7 and the next gives 0; bits of other groups stay as they
// are.
void CRenderTransformChannelMasterButton::OnSpecifiedButtonDown(unsigned flags, QPoint point, unsigned part,
                                                                EClick click) {
  if (click == ClickLeft) {
    const unsigned selection = _dialog->GetChannelSelection();
    _dialog->SetChannelSelection((selection & _mask) == _mask ? selection & ~_mask : selection | _mask);
  }
  CRenderButtonStampBoxScissored::OnSpecifiedButtonDown(flags, point, part, click);
}

// Acts on the whole selection, not on this group: if any channel is selected, all are cleared, and
// only an empty selection becomes full.
void CRenderTransformChannelMasterButton::OnRButtonDown(unsigned, QPoint, unsigned) {
  _dialog->SetChannelSelection(_dialog->GetChannelSelection() == 0 ? AllChannels : 0u);
  _dialog->Invalidate();
}

// Selects this group alone, dropping the channels of the others.
void CRenderTransformChannelMasterButton::OnMButtonDown(unsigned, QPoint, unsigned) {
  _dialog->SetChannelSelection(_mask);
  _dialog->Invalidate();
}

// A partly selected group counts as not pushed, which matches the left click that would then
// complete it.
bool CRenderTransformChannelMasterButton::IsPushed() {
  return (_dialog->GetChannelSelection() & _mask) == _mask;
}

CRenderTransformChannelCheckBox::CRenderTransformChannelCheckBox(CTransformDialog* dialog,
                                                                 const CLocalString& name, unsigned channel)
    : CRenderCheckBoxScissored(dialog, name), _dialog(dialog), _channel(channel) {
  const int side = BoxSide();
  ResizeWindow(side, side);
}

bool CRenderTransformChannelCheckBox::IsChecked() {
  return (_dialog->GetChannelSelection() & (1u << _channel)) != 0;
}

// Changes this channel's bit alone; setting it to the state it already has ends in
// SetChannelSelection's early return without a redraw.
void CRenderTransformChannelCheckBox::SetCheck(bool checked) {
  const unsigned bit = 1u << _channel;
  const unsigned selection = _dialog->GetChannelSelection();
  _dialog->SetChannelSelection(checked ? selection | bit : selection & ~bit);
}

// The same all-or-nothing switch as on the group buttons, whichever channel the box belongs to.
void CRenderTransformChannelCheckBox::OnRButtonDown(unsigned, QPoint, unsigned) {
  _dialog->SetChannelSelection(_dialog->GetChannelSelection() == 0 ? AllChannels : 0u);
}

// Leaves this channel as the only one selected.
void CRenderTransformChannelCheckBox::OnMButtonDown(unsigned, QPoint, unsigned) {
  _dialog->SetChannelSelection(1u << _channel);
}

// The context is read each time the text is asked for, so the tooltip follows a switch between
// rigging and animation. A parent that is not a CTransformDialog gives the rigging text.
QString CRenderButtonResetTransform::GetToolTipText(unsigned) {
  const auto* dialog = dynamic_cast<CTransformDialog*>(GetParent());
  const bool animation = dialog && dialog->IsAnimationContext();
  return QString(
      CLocalString(animation ? CTransformDialog::ResetAnimationText : CTransformDialog::ResetRiggingText));
}

// ---- The window ----

CTransformDialog::CTransformDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  ModifyDialogStyle(DialogHelpButton, 0);
  // Runs before any control exists, which works because it touches just the references and the
  // update flags.
  FollowCurrent();

  const QString box = QStringLiteral("Base_Tran.png");
  _commands[CommandReset] = new CRenderButtonResetTransform(this, CLocalString(kCommands[0].text), box,
                                                            QLatin1String(kCommands[0].icon));
  for (int c = CommandCopy; c < CommandCount; ++c)
    _commands[c] = new CRenderButtonStampBox(this, CLocalString(kCommands[c].text), box,
                                             QLatin1String(kCommands[c].icon));
  for (int g = 0; g < GroupCount; ++g)
    _groups[g] = new CRenderTransformChannelMasterButton(this, CLocalString(kGroups[g].text),
                                                         QLatin1String(kGroups[g].image), GroupMasks[g]);
  // Commands another part of the program registers are bound by name: a button whose command is
  // not registered stays disabled.
  for (int c = 0; c < CommandCount; ++c) _commands[c]->SetActionInfo(ActionNamed(CommandActions[c]));

  // Sized in advance so that a slot's index is the channel number that GetEdit takes.
  _editsByChannel.assign(ChannelCount, nullptr);
  for (unsigned i = 0; i < ChannelCount; ++i) {
    const CLocalString name(kRows[i].editText);
    CRenderControl* edit = nullptr;
    // The tests run upwards, so each needs only its upper bound: channels 0 to 2 get the unit
    // edit, 3 to 8 the plain one, 9 to 12 angles, 13 and 14 blendshapes, 15 the camera and 16
    // space switching.
    if (i < 3)
      edit = new CRenderTransformChannelEditUnit(this, name, i);
    else if (i < TransformChannelCount)
      edit = new CRenderTransformChannelEdit(this, name, i);
    else if (i < FirstBlendshapeChannel)
      edit = new CRenderAngleChannelEdit(this, name, i);
    else if (i < CameraChannel)
      edit = new CRenderBlendshapeChannelEdit(this, name, i);
    else if (i == CameraChannel)
      edit = new CRenderCameraChannelEdit(this, name, i);
    else
      edit = new CRenderSpaceSwitchingChannelEdit(this, name);
    _editsByChannel[i] = edit;
    // The space-switching edit is a text button and not a CRenderChannelEdit, so the cast gives
    // null and _channelRows holds channels 0 to 15 only.
    if (auto* row = dynamic_cast<CRenderChannelEdit*>(edit)) _channelRows.push_back(row);
    _checkBoxes.push_back(new CRenderTransformChannelCheckBox(this, CLocalString(kRows[i].checkText), i));
  }
  // Keyboard focus order: the space-switching row comes right after the angle rows.
  for (unsigned i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 16u, 13u, 14u, 15u})
    _edits.push_back(_editsByChannel[i]);
  // Made after the loop above has filled _edits, since the group takes its members from that list.
  // Without a host there is no group, and OnDestroy allows for that.
  if (CControlHost* host = GetHost()) _group = host->MakeGroup(&_edits);

  // The members belong to every kind of track: the subscriptions take them on objects of any class.
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CAnimTrackBase::__KeyList, this, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CAnimTrackBase::__ChannelMask, this, nullptr);

  new CListControlGhost(this);
  // Takes the camera edit, so the loop that creates the edits must have run before this point.
  new CRenderSizeBarWithMaxHeight(this, CLocalString(SizeBarText), CLocalString(GhostListText),
                                  _editsByChannel[CameraChannel]);
  // Makes the first OnRefresh run a full Update instead of merely re-reading values.
  _updateFlag = true;
}

// Undoes the two registrations of the constructor with the same arguments; a subscription added
// there needs its counterpart here, or the registry would keep a pointer to a destroyed window.
CTransformDialog::~CTransformDialog() {
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CAnimTrackBase::__KeyList, this, nullptr);
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CAnimTrackBase::__ChannelMask, this, nullptr);
}

void CTransformDialog::OnDestroy() {
  // The group goes before the base class takes the window down, and the cleared pointer keeps a
  // second call from deleting it again.
  if (CControlHost* host = GetHost(); host && _group) host->DeleteGroup(_group);
  _group = nullptr;
  CGenericDialog::OnDestroy();
}

QString CTransformDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/transform");
}

// Null when there is no dialog manager yet or the window is not open. The cast relies on the
// search by DialogReg, which is this class's own registration.
CTransformDialog* CTransformDialog::FindOpen() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? static_cast<CTransformDialog*>(manager->FindDialog(&DialogReg)) : nullptr;
}

// With no window open there is nothing to restrict the channels, so callers get all of them.
unsigned CTransformDialog::GetChannelSelectionOrAll() {
  const CTransformDialog* dialog = FindOpen();
  return dialog ? dialog->GetChannelSelection() : AllChannels;
}

// Check boxes and groups are all redrawn because one bit can change both: ticking channel 2 when
// the selection is 0x3 gives 0x7, which also pushes the move group. An unchanged selection returns
// early and costs no redraw.
void CTransformDialog::SetChannelSelection(unsigned selection) {
  if (_channelSelection == selection) return;
  _channelSelection = selection;
  Invalidate();
  for (CRenderTransformChannelCheckBox* box : _checkBoxes) box->Invalidate();
  for (CRenderTransformChannelMasterButton* group : _groups) group->Invalidate();
}

CObject3D* CTransformDialog::GetShownObject() const {
  return _shownObject.Get();
}

CAnimTrackBase* CTransformDialog::GetShownTrack() const {
  return _shownTrack.Get();
}

// The reference holds a plain CDataObject, so the class is checked before the cast; anything other
// than a layer counts as no layer.
CAnimStack* CTransformDialog::GetStack() const {
  CDataObject* stack = _stack.Get();
  return stack && stack->IsKindOf(CAnimStack::ClassReg()) ? static_cast<CAnimStack*>(stack) : nullptr;
}

// Context index 0 is rigging and any other index is animation; without a scene the answer is
// rigging.
bool CTransformDialog::IsAnimationContext() const {
  const CDataObject* scene = _scene.Get();
  return InScene(scene) && static_cast<const CScene*>(scene)->GetInterfaceContextIndex() != 0;
}

CRenderControl* CTransformDialog::GetEdit(unsigned channel) const {
  return channel < _editsByChannel.size() ? _editsByChannel[channel] : nullptr;
}

// The boxes were added in channel order, so the index is the channel number; a number out of range
// gives null.
CRenderTransformChannelCheckBox* CTransformDialog::GetCheckBox(unsigned channel) const {
  return channel < _checkBoxes.size() ? _checkBoxes[channel] : nullptr;
}

// Compares before assigning, because OnRefresh calls this each time and an unchanged object must
// not raise the flags again. Without a dialog manager all four references become null.
void CTransformDialog::FollowCurrent() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  CDataObject* animation = manager ? manager->GetCurrentAnimation() : nullptr;
  CDataObject* stack = manager ? manager->GetCurrentStack() : nullptr;
  CDataObject* pose = manager ? manager->GetCurrentPose() : nullptr;
  if (_scene.Get() != scene) {
    _scene = scene;
    _refreshValues = true;
  }
  if (_animation.Get() != animation) {
    _animation = animation;
    _refreshValues = true;
  }
  if (_pose.Get() != pose) {
    _pose = pose;
    _refreshValues = true;
  }
  // A new layer needs the full Update, since the shown track and the masks are taken from it; the
  // three changes above just have the values read again.
  if (_stack.Get() != stack) {
    _stack = stack;
    MarkForUpdate();
  }
}

void CTransformDialog::MarkForUpdate() {
  // Change notices may come from the command thread: the refresh that the toolkit runs after every
  // command updates the window on the GUI thread.
  _updateFlag = true;
}

void CTransformDialog::OnRefresh() {
  CGenericDialog::OnRefresh();
  // Comes before the flags are tested, so that a change of scene or layer found here is handled in
  // this same refresh.
  FollowCurrent();
  // Update refreshes the rows itself, so the lighter path is needed only without it. That path
  // reads and clears its flag in one step, so a notice from another thread cannot be lost in
  // between.
  if (_updateFlag) {
    Update();
  } else if (_refreshValues.exchange(false)) {
    RefreshChannels();
  }
  // Done on each refresh, as none of the notice handlers here watches whether the Curveboard is
  // shown.
  for (CRenderChannelEdit* row : _channelRows) row->UpdateButtonsVisibility();
}

// Only asks for the work: the shown object and masks stay as they were until the next OnRefresh.
void CTransformDialog::OnSelectionChanged() {
  MarkForUpdate();
  Invalidate();
}

void CTransformDialog::OnHierarchyChanged(CDataObject*, CDataObject*) {
  MarkForUpdate();
}

// Accepts these two members from any track, not just the shown one, because the masks combine the
// tracks of all selected objects.
void CTransformDialog::OnValueChanged(const CDataObject*, const CAtom& name) {
  if (name == CAnimTrackBase::__KeyList || name == CAnimTrackBase::__ChannelMask) MarkForUpdate();
}

void CTransformDialog::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  // Any member of the shown track counts, but the other objects count only for the members listed.
  // The null tests matter when nothing is shown: the empty references would otherwise equal a null
  // target.
  const bool values = (target && target == _shownTrack.Get()) ||
                      (target && target == _shownObject.Get() && name == CObject3D::__LTM) ||
                      (target == _scene.Get() && (name == CScene::__SizeUnit || name == CScene::__Time ||
                                                  name == CScene::__InterfaceContextIndex)) ||
                      (target == _animation.Get() && name == CAnimation::__CurrentTime) ||
                      (target == _stack.Get() && name == CAnimStack::__Flags) ||
                      (target == _pose.Get() && name == CCharacterPose::__Matrices);
  if (!values) return;
  // A command sends many notices: the first asks the rows to re-read their values; the later ones
  // find the flag still set, and the refresh before the next paint refreshes every row anyway.
  if (_refreshValues.exchange(true)) return;
  // A notice on the command thread only leaves flags: the edits re-read their values when drawn.
  for (CRenderChannelEdit* row : _channelRows) row->RequestRefresh();
}

void CTransformDialog::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CRefOwner::OnRefDeleted(reference, target);
  // The rows read these two references, so losing either must be redrawn. The others are compared
  // with the current objects by FollowCurrent at the next refresh.
  if (reference == &_shownObject || reference == &_shownTrack) Invalidate();
}

// Goes through _editsByChannel and not _channelRows, so the space-switching row is included. The
// constructor fills each slot, so none is null.
void CTransformDialog::RefreshChannels() {
  for (CRenderControl* edit : _editsByChannel) edit->SetRefresh();
}

void CTransformDialog::Update() {
  // Cleared before the work starts: a notice arriving during the update sets it again, and the
  // next refresh repeats the update.
  _updateFlag = false;
  _refreshValues = false;
  ++_updateCount;
  RefreshChannels();
  // Resets everything to the state of nothing shown, so each early return below leaves a
  // consistent result: no object, no track, nothing keyed and nothing available.
  _shownObject = nullptr;
  _shownTrack = nullptr;
  _keyedMask = 0;
  _unkeyedMask = AllChannels;
  _availableMask = 0;
  Invalidate();
  CDataObject* scene = _scene.Get();
  if (!InScene(scene)) return;
  CSelectionManager* manager = CSelectionManager::Get(static_cast<CScene*>(scene));
  std::vector<CSelection*> selections;
  manager->GetSelectionList(selections, nullptr);
  if (selections.empty()) return;
  // The last selected item alone decides what is shown. If it is not a 3D object the window stays
  // empty, even when other selected items are.
  CSelection* last = manager->GetLastSelection();
  CDataObject* lastObject = last ? last->GetParent() : nullptr;
  if (!lastObject || !lastObject->IsKindOf(CObject3D::ClassReg())) return;
  auto* shown = static_cast<CObject3D*>(lastObject);
  // Set before the layer is checked, so that without a layer or track the window still shows the
  // object and its rows can read the rig values.
  _shownObject = shown;
  CAnimStack* stack = GetStack();
  if (!stack) return;
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  const int32_t index = shown->GetControllerIndex();
  if (!tracks || index < 0 || static_cast<size_t>(index) >= tracks->size()) return;
  _shownTrack = (*tracks)[static_cast<size_t>(index)];
  // Both masks start full because the loop narrows them with AND; a bit survives only if each
  // counted object agrees.
  _keyedMask = AllChannels;
  _unkeyedMask = AllChannels;
  for (CObject3D* object : SelectedObjects(scene)) {
    CAnimTrackBase* track = TrackOf(stack, object);
    // An object without a track in this layer has no say in the masks.
    if (!track) continue;
    uint32_t available = AllChannels;
    // The mask goes in with all channels set and the object adjusts it in place.
    object->UpdateAvailableTrackMask(available);
    const unsigned forbidden = track->UserForbiddenChannelMask();
    _availableMask = (_availableMask | available) & ~forbidden;
    // With channel masks 0x7 and 0x3F and nothing forbidden, the keyed mask ends as 0x7 and the
    // unkeyed mask as all bits above 0x3F. Bits 3 to 5 are then in neither, which marks channels
    // that only some of the objects key.
    _keyedMask &= track->GetChannelMask() & ~forbidden;
    // A forbidden channel counts as unkeyed even if the track's mask has its bit.
    _unkeyedMask &= forbidden | ~track->GetChannelMask();
  }
  // If no object had a track, the keyed mask would still be full from its start value and report
  // all channels as keyed.
  if (_availableMask == 0) _keyedMask = 0;
}

// Builds the bracket from a group button to its rows: a vertical spine with an arm per row, or a
// lone bar for one row. Here h is half the spine's height for three rows, t the line thickness and
// w the arm length.
std::vector<QRectangle> CTransformDialog::ConnectorRects(const QRectangle& button, int rows, int h, int t,
                                                         int w) {
  std::vector<QRectangle> rects;
  const int x = button.right + 2;
  // The middle is rounded up: a button from top 10 to bottom 29 gives 20.
  const int m = (button.top + button.bottom + 1) / 2;
  if (rows == 3) {
    // With x 31, m 20, h 12, t 2 and w 8, the spine is (31, 8, 32, 31) and the arms start at y 8,
    // 19 and 30, each reaching x 38.
    rects.emplace_back(x, m - h, x + t - 1, m + h - 1);
    rects.emplace_back(x, m - h, x + w - 1, m - h + t - 1);
    rects.emplace_back(x, m - t / 2, x + w - 1, m - t / 2 + t - 1);
    rects.emplace_back(x, m + h - t, x + w - 1, m + h - 1);
  } else if (rows == 2) {
    // Two rows lie closer together, so a third of h is used: h 12 gives 4, with the arms at y 16
    // and 24 around the middle 20.
    const int third = h / 3;
    rects.emplace_back(x, m - third, x + t - 1, m + third - 1);
    rects.emplace_back(x, m - third, x + w - 1, m - third + t - 1);
    rects.emplace_back(x, m + third, x + w - 1, m + third + t - 1);
  } else {
    rects.emplace_back(x, m - t / 2, x + w - 1, m - t / 2 + t - 1);
  }
  return rects;
}

void CTransformDialog::Paint() {
  // The base class paints first, so the connectors are drawn over its output.
  CGenericDialog::Paint();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || IsFolded()) return;
  const QRectangle window = GetDrawRect();
  // Keeps the connectors off the strip at the bottom that belongs to the size bar, which matters
  // when the window is made too short for its groups.
  engine->SetScissorRect(QRectangle(0, 0, window.Width(), window.Height() - CRenderEngine::SizeBarHeight),
                         false);
  for (int g = 0; g < GroupCount; ++g) {
    // A hidden group gets no connector, as there would be no button for it to start from.
    if (!_groups[g]->IsVisible()) continue;
    for (const QRectangle& rect :
         ConnectorRects(_groups[g]->GetLocalRect(), kGroupRows[g], CRenderEngine::TransformTridentHalfHeight,
                        CRenderEngine::TransformTridentThickness, CRenderEngine::TransformTridentWidth))
      engine->DrawRect(rect, CInterfaceDrawEngine::colorBlack);
  }
  // The scissor is state of the shared engine: left on, it would clip whatever is drawn next. A
  // new early exit from the loop above must still reach this call.
  engine->DisableScissorRect();
}
