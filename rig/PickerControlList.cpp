/*
 * Shows the current character's controllers as list rows, with small controls beside them for
 * layer membership, spaces, locks, skin smoothing and blendshape influence. Data notifications
 * mostly just raise _rebuild or queue an object whose keys changed; UpdateButtons, run from
 * OnRefresh, then recomputes the rows and fits the control vectors to them. Buttons keep a row
 * number and ask the list for its object at each use, while sliders hold a reference to their
 * track. Edits are sent to the action manager as commands. FollowCurrent has to come before the
 * rows are used, since it drops those of a scene, character or layer that is no longer current.
 */
#include "rig/PickerControlList.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionActions.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "blendshapes/KeyBlendshape.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "rig/PickerActions.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/DragContentManager.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenameDialog.h"
#include "ui/host/GLHostAccess.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace {

constexpr unsigned kHammerText = 399;
constexpr unsigned kSpaceText = 402;
constexpr unsigned kLockText = 608;
constexpr unsigned kSmoothText = 619;
constexpr unsigned kSliderText = 380;
constexpr unsigned kInfluenceEditText = 401;
constexpr unsigned kAnotherSpaceSwitchText = 381;
// The influence channel of a blendshape track: the vertical one.
constexpr unsigned kInfluenceMask = 0x4000;
// The slider and its text edit both pass this index to CKeyBlendshape::GetValue, so they read the
// same stored number.
constexpr unsigned kInfluenceValue = 1;
// Edit flags of the influence edit: 0x10 destroys it when it loses the focus.
constexpr unsigned kInfluenceEditFlags = 0x18;

// For one-shot commands from clicks, drops and edits. The slider's drag does not come through here
// but uses the manager's mouse action calls.
void Run(const CUserActionInfoBase& info, const CParamList& params) {
  CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
}

float HalfResourceScale() {
  return CRenderEngine::ResourcesScale * 0.5f;
}

// The last time entry does not count as a key: 5 entries give 4 keys, indices 0 to 3. Without the
// zero test an empty array would wrap to the largest uint32_t, and every index would pass for a
// key.
uint32_t KeyCount(const CAnimStack* stack) {
  const uint32_t entries = stack ? stack->GetTimeArraySize() : 0;
  return entries > 0 ? entries - 1 : 0;
}

// A layer's track list is indexed by controller index, so no search is needed. The result is null
// for a negative index, a missing list or an index past its end, and the entry itself is returned
// unchecked, so callers must accept null.
CAnimTrackBase* TrackAt(const CAnimStack* stack, const CObject3D* object) {
  if (!stack || !object || object->GetControllerIndex() < 0) return nullptr;
  const std::vector<CAnimTrackBase*>* list = stack->GetTrackList();
  const auto index = static_cast<size_t>(object->GetControllerIndex());
  return list && index < list->size() ? (*list)[index] : nullptr;
}

// The influence track of a plain blendshape controller whose first channel drives a shape.
CAnimTrackBlendshape* InfluenceTrack(const CAnimStack* stack, const CObject3D* object) {
  // Each step down from controller to channel to shape can be empty, and any gap gives null. A
  // null layer does too, which is why UpdateButtons can call this for every row without testing
  // for a layer first.
  const auto* controller = dynamic_cast<const CBlendshapeSimpleController*>(object);
  if (!controller || !stack) return nullptr;
  const auto& channels = controller->GetBlendshapeChannelArray();
  const CBlendshapeChannel* channel = channels.GetCount() > 0 ? channels.GetAt(0) : nullptr;
  if (!channel) return nullptr;
  const auto& shapes = channel->GetBlendshapeInfoArray();
  const CBlendshapeInfoBlendshape* shape = shapes.GetCount() > 0 ? shapes.GetAt(0) : nullptr;
  if (!shape || !shape->GetBlendshape().Get()) return nullptr;
  return dynamic_cast<CAnimTrackBlendshape*>(TrackAt(stack, object));
}

// Whether a layer of `stack`'s animation other than `stack` has a move/rotate/scale track of `object`.
bool InAnotherLayer(const CAnimStack* stack, const CObject3D* object) {
  // A layer without the object gives a null track, which the cast passes on as null, so the search
  // moves on. Only CAnimTrackMRS tracks count; a blendshape track in another layer does not.
  const CAnimation* animation = stack ? stack->GetAnimation() : nullptr;
  if (!animation || !object) return false;
  const auto& layers = animation->GetStackList();
  for (size_t i = 0; i < layers.GetCount(); ++i) {
    const CAnimStack* other = layers.GetAt(i);
    if (other && other != stack && dynamic_cast<CAnimTrackMRS*>(TrackAt(other, object))) return true;
  }
  return false;
}

// Keeps `controls` at `count` entries: destroys the extra ones, makes the missing ones.
template <class T, class Make>
unsigned Reconcile(std::vector<T*>& controls, size_t count, Make make) {
  // Only the tail changes, so a control that stays keeps its index but may now belong to another
  // row, which the caller must then set. With 5 controls and a count of 3, entries 4 and 3 are
  // destroyed; with 3 and a count of 5, `make` gets 3 and 4 and the result is 2.
  while (controls.size() > count) {
    if (controls.back()) controls.back()->DestroyWindow();
    controls.pop_back();
  }
  unsigned created = 0;
  while (controls.size() < count) {
    controls.push_back(make(static_cast<unsigned>(controls.size())));
    ++created;
  }
  return created;
}

}  // namespace

// ---- Per-row buttons ----

CRenderPickerButton::CRenderPickerButton(unsigned row, CControlList* list, unsigned tooltip,
                                         const QString& image)
    : CRenderButtonSwitch(list, CLocalString(tooltip), image), _row(row), _list(list) {}

// Looked up at each call rather than stored, so a kept button follows its row to whatever object
// the list now holds there. Callers must be ready for null.
CObject3D* CRenderPickerButton::GetRowObject() const {
  return _list ? _list->GetController(_row) : nullptr;
}

bool CRenderPickerButton::IsSelected() {
  const CObject3D* object = GetRowObject();
  return object && object->IsSelected();
}

bool CRenderPickerButton::IsLastSelected() {
  const CObject3D* object = GetRowObject();
  return object && object->IsLastSelected();
}

// Places a square against the right edge, less the scroll bar allowance; y counts from row 0, not
// from the first visible row. With width 300, row height 20, half 6 and row 3, offset 0 gives x
// 274, y 60 and a size of 19; offset -20 gives x 254.
void CRenderPickerButton::PositionOnList(unsigned width, int rowHeight, int offset) {
  const int half = _list ? _list->HalfScrollBar() : 0;
  MoveWindow(static_cast<int>(width) - rowHeight + offset - half, static_cast<int>(_row) * rowHeight);
  ResizeWindow(rowHeight - 1, rowHeight - 1);
}

CRenderStackHammerButton::CRenderStackHammerButton(unsigned row, CControlList* list)
    : CRenderPickerButton(row, list, kHammerText, QStringLiteral("Mix_Hammer.png")) {}

// The pushed state is read from the layer each time and not kept in the button, so it also follows
// changes made elsewhere.
bool CRenderStackHammerButton::IsPushed() {
  return picker::HasTrack(picker::CurrentStack(), GetRowObject());
}

void CRenderStackHammerButton::OnDrop(bool over) {
  CRenderPickerButton::OnDrop(over);
  CAnimStack* stack = picker::CurrentStack();
  CObject3D* object = GetRowObject();
  // Only a release over the button edits the layer.
  if (!over || !stack || !object) return;
  Run(CActionEditStackControllers::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<CObject3D*>(object)));
}

CRenderSpaceSwitchingSpaceButton::CRenderSpaceSwitchingSpaceButton(unsigned row, CControlList* list)
    : CRenderPickerButton(row, list, kSpaceText, QStringLiteral("Stack_SpSw_Sign.png")) {}

bool CRenderSpaceSwitchingSpaceButton::IsPushed() {
  const CObject3D* object = GetRowObject();
  return object && (object->GetFlags() & CObject3D::FlagSpaceable) != 0;
}

void CRenderSpaceSwitchingSpaceButton::OnDrop(bool over) {
  CRenderPickerButton::OnDrop(over);
  CObject3D* object = GetRowObject();
  if (!over || !object) return;
  Run(CActionToggleSpaceable::ActionInfo, CParamList(1, new CParameterDirect<CObject3D*>(object)));
}

CRenderSpaceSwitchingSpaceIcon::CRenderSpaceSwitchingSpaceIcon(unsigned row, CControlList* list)
    : CRenderPickerButton(row, list, kSpaceText, QStringLiteral("Stack_SpSw_Sign.png")) {}

// The order of the tests matters for an object that answers yes to both: being the last selected
// wins. A row without an object gets the plain text colour.
bool CRenderSpaceSwitchingSpaceIcon::GetDrawColor(RGBAi& colour) {
  const CObject3D* object = GetRowObject();
  if (object && object->IsLastSelected())
    colour = CInterfaceDrawEngine::colorBlack;
  else if (object && object->IsSelected())
    colour = CInterfaceDrawEngine::colorSelectedItem;
  else
    colour = CInterfaceDrawEngine::colorText;
  return true;
}

CRenderPickerLockButton::CRenderPickerLockButton(unsigned row, CControlList* list)
    : CRenderPickerButton(row, list, kLockText, QString()) {
  _locker = controlpaint::LoadImage(QStringLiteral("Atelier_Locker.png"), HalfResourceScale());
  _paint = controlpaint::LoadImage(QStringLiteral("Atelier_Mini_Paint.png"), HalfResourceScale());
  ModifyStyle(StyleDisabled, 0);
}

// Pushed for the last selected joint, whether locked or not, and for joints locked in the scene's
// skin workshop info. Paint uses the same answer to decide whether anything is drawn.
bool CRenderPickerLockButton::IsPushed() {
  auto* joint = dynamic_cast<CJoint*>(GetRowObject());
  if (!joint) return false;
  if (joint->IsLastSelected()) return true;
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(picker::CurrentScene());
  return info && info->IsLocked(joint);
}

// A joint that is both locked and last selected shows the paint image, since the selection alone
// decides here.
InterfaceTexture* CRenderPickerLockButton::GetTexture() {
  const CObject3D* object = GetRowObject();
  return dynamic_cast<const CJoint*>(object) && object->IsLastSelected() ? _paint : _locker;
}

// UpdateButtons makes a lock button for every row, so rows with no joint, or with an unlocked
// joint that is not the last selected, must stay blank here.
void CRenderPickerLockButton::Paint() {
  if (IsPushed()) CRenderPickerButton::Paint();
}

CRenderPickerSmoothButton::CRenderPickerSmoothButton(unsigned row, CControlList* list)
    : CRenderPickerButton(row, list, kSmoothText, QString()) {
  // The order of the names is the order of the "SmoothMethod" values 0, 1 and 2, because
  // GetTexture uses the value as an index into _textures.
  const char* const names[3] = {"Pick_Smooth_High.png", "Pick_Smooth_Low.png", "Pick_Smooth_Off.png"};
  for (int i = 0; i < 3; ++i)
    _textures[i] = controlpaint::LoadImage(QString::fromLatin1(names[i]), HalfResourceScale());
}

// A row without a joint gives -1, and any value outside 0 to 2 gives no texture instead of reading
// past the array.
InterfaceTexture* CRenderPickerSmoothButton::GetTexture() {
  const auto* joint = dynamic_cast<const CJoint*>(GetRowObject());
  const int method = joint ? joint->GetSmoothMethod() : -1;
  return method >= 0 && method < 3 ? _textures[method] : nullptr;
}

void CRenderPickerSmoothButton::OnDrop(bool over) {
  CRenderPickerButton::OnDrop(over);
  if (!over) return;
  // Unlike the other buttons, this one sends its command even when the row holds no joint, as the
  // command's parameter may be null.
  auto* joint = dynamic_cast<CJoint*>(GetRowObject());
  Run(CActionModifyNbSmoothIteration::ActionInfo, CParamList(1, new CParameterDirect<CJoint*>(joint)));
}

// ---- Influence slider ----

CRenderPickerBlendshapeSlide::CRenderPickerBlendshapeSlide(CControlList* list, CAnimTrackBlendshape* track)
    : CRenderSlide<float>(list, CLocalString(kSliderText)) {
  _track = track;
}

CRenderPickerBlendshapeSlide::~CRenderPickerBlendshapeSlide() = default;

// False means that the current index is not on a key. `key` may have been written all the same:
// with 4 keys, an index of 4 is stored and false returned, so callers may use it only after true.
bool CRenderPickerBlendshapeSlide::CurrentKey(uint32_t& key) {
  const CAnimStack* stack = picker::CurrentStack();
  if (!stack) return false;
  key = stack->GetCurrentKeyIndex();
  return key < KeyCount(stack);
}

// On a key the stored value is shown; elsewhere the track's interpolated value is. Without a
// track, a key object or a layer the slider reads 0.
float CRenderPickerBlendshapeSlide::GetValue() const {
  CAnimTrackBlendshape* track = _track.Get();
  if (!track) return 0.f;
  uint32_t key = 0;
  if (CurrentKey(key)) {
    const CKeyBlendshape* k = track->GetKeyBlendshape(key);
    return k ? k->GetValue(kInfluenceValue) : 0.f;
  }
  CAnimStack* stack = picker::CurrentStack();
  // Channel 14 is the bit that kInfluenceMask tests: 1 << 14 is 0x4000.
  return stack ? track->GetInterpolChannelValue(stack, 14) : 0.f;
}

// Feeds a new value to the mouse action begun in OnStartDrag. Outside a drag there is no open
// action to receive it, so the call is ignored.
void CRenderPickerBlendshapeSlide::SetValue(float value) {
  CAnimTrackBlendshape* track = _track.Get();
  if (!track || !_actionOpen) return;
  CUserActionManager::Get()->ExecuteMouseAction(
      CParamList(2, new CParameterDirect<CAnimTrackBlendshape*>(track), new CParameterDirect<float>(value)),
      nullptr);
  Invalidate();
}

// _actionOpen records that an action was really begun. If the track is already gone none is, and
// SetValue and OnEndDrag then do nothing.
void CRenderPickerBlendshapeSlide::OnStartDrag() {
  if (!_track.Get()) return;
  CUserActionManager::Get()->BeginMouseAction(CActionSetBlendshapeInfluence::ActionInfo);
  _actionOpen = true;
}

void CRenderPickerBlendshapeSlide::OnEndDrag() {
  // Looks at the flag and not at the track, so an action whose track was deleted during the drag
  // is still closed. The flag is cleared before the manager is called, so a nested call cannot end
  // the action twice.
  if (!_actionOpen) return;
  _actionOpen = false;
  if (CUserActionManager* manager = CUserActionManager::GetOrNot()) manager->EndMouseAction();
}

// Drops the leading digit and keeps the point with two decimals, cutting off the third: 0.5 prints
// as "0.500" and gives ".50", and 0.256 gives ".25". A value of 1 would come out as ".00" that
// way, hence the case before it.
QString CRenderPickerBlendshapeSlide::FormatInfluence(float value) {
  if (std::abs(value - 1.f) < 0.00001f) return QStringLiteral("1.");
  return QString::number(static_cast<double>(value), 'f', 3).mid(1, 3);
}

QString CRenderPickerBlendshapeSlide::FormatFloatText(float value) const {
  return FormatInfluence(value);
}

// Dimmed text tells the user that the number is interpolated and that no key is current, the same
// condition under which a double click opens no edit.
RGBAi CRenderPickerBlendshapeSlide::GetColor() const {
  uint32_t key = 0;
  return CurrentKey(key) ? CInterfaceDrawEngine::colorText : CInterfaceDrawEngine::colorTextDim;
}

void CRenderPickerBlendshapeSlide::OnLButtonDblClk(unsigned, QPoint, unsigned) {
  CAnimTrackBlendshape* track = _track.Get();
  uint32_t key = 0;
  // Typing a value needs a key to read it from and a track that has the influence channel;
  // otherwise the double click does nothing.
  if (!track || !CurrentKey(key) || !(track->GetChannelMask() & kInfluenceMask)) return;
  auto* edit = new CRenderBlendshapeInfluenceEditData(this, track);
  const QRectangle thumb = GetThumbRect();
  const int height = std::max(CHostServices::GetFontHeight(3), 1);
  edit->MoveWindow(thumb.left - 1, thumb.top);
  edit->ResizeWindow(thumb.Width() + 2, height);
  // No pointer to the edit is kept. It takes the focus here and is destroyed when it loses it.
  edit->SetFocus();
}

// The slider stays in the list without a track, reading 0 and ignoring drags, until the next
// UpdateButtons finds its track null and destroys it.
void CRenderPickerBlendshapeSlide::OnRefDeleted(CReferenceBase* reference, CDataObject*) {
  if (reference == &_track) _track = nullptr;
  Invalidate();
}

CRenderBlendshapeInfluenceEditData::CRenderBlendshapeInfluenceEditData(CRenderControl* parent,
                                                                       CAnimTrackBlendshape* track)
    : CRenderValueEditBase(parent, CLocalString(kInfluenceEditText), CHostServices::GetFont(3),
                           kInfluenceEditFlags) {
  ModifyStyle(0x2, 0);
  // ReadValue answers ValueNone while _track is null, so the track is set before the first refresh
  // of the value.
  _track = track;
  RefreshValue();
}

int CRenderBlendshapeInfluenceEditData::ReadValue(float* value) const {
  CAnimTrackBlendshape* track = _track.Get();
  uint32_t key = 0;
  if (!track || !CRenderPickerBlendshapeSlide::CurrentKey(key)) return ValueNone;
  if (const CKeyBlendshape* k = track->GetKeyBlendshape(key)) *value = k->GetValue(kInfluenceValue);
  return ValueEditable;
}

// Uses the same command as the slider, but as one complete action instead of a series of mouse
// steps.
void CRenderBlendshapeInfluenceEditData::WriteValue(const float& value) {
  CAnimTrackBlendshape* track = _track.Get();
  if (!track) return;
  Run(CActionSetBlendshapeInfluence::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimTrackBlendshape*>(track), new CParameterDirect<float>(value)));
}

// ---- The list ----

CControlList::CControlList(CRenderControl* parent) : CRenderListCtrl(parent, CLocalString(NameText)) {
  // These registrations are matched one by one in the destructor with the same arguments. A new
  // one here needs its counterpart there.
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CMesh::__SkinnedWithPomelia, this, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CBlendshapeInfoBlendshape::__Blendshape, this, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CAnimTrackBase::__KeyList, this,
                                                   CAnimTrackMRS::ClassReg());
  CSubscriptorRegistry::RegisterHierarchySubscriptor(this);
  ModifyStyle(StyleFullWidthSelection, 0);
  SetBackgroundImage(controlpaint::LoadImage(QStringLiteral("Pick_Backg.png"), HalfResourceScale()));
  // Takes over the current scene, character and layer, but builds no rows yet; they come with the
  // first refresh.
  FollowCurrent();
}

// A registration left behind would keep a pointer to the destroyed list and notify it on the next
// change.
CControlList::~CControlList() {
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CMesh::__SkinnedWithPomelia, this, nullptr);
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CBlendshapeInfoBlendshape::__Blendshape, this, nullptr);
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CAnimTrackBase::__KeyList, this,
                                                     CAnimTrackMRS::ClassReg());
  CSubscriptorRegistry::UnregisterHierarchySubscriptor(this);
}

// The buttons, the sliders and the text limit all subtract this same amount, so they stay aligned
// with each other. It is 0 without a host.
int CControlList::HalfScrollBar() const {
  const CControlHost* host = GetHost();
  return host ? host->GetScrollBarThickness() / 2 : 0;
}

// Both the raw pointer and the reference must be set, so the list counts as empty once either is
// cleared, whatever _rows still holds.
unsigned CControlList::GetCount() const {
  return _followedCharacter && _characterRef.Get() ? static_cast<unsigned>(_rows.size()) : 0u;
}

void CControlList::GetString(unsigned row, QString& text) const {
  const CObject3D* object = GetController(row);
  text = object ? object->GetName().GetName() : QString();
}

// Context 0 is the one UpdateButtons treats as the rig context. CanDrag uses the same answer, so
// names and order can be changed from the list only there.
bool CControlList::CanRename(unsigned) const {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager && manager->GetInterfaceContext() == 0;
}

bool CControlList::CanDrag(unsigned row) const {
  return CanRename(row);
}

void CControlList::Rename(unsigned row, QString const& text) const {
  if (CObject3D* object = GetController(row))
    Run(CActionPickerDialogRename::ActionInfo,
        CParamList(2, new CParameterDirect<CObject3D*>(object), new CParameterDirect<QString>(text)));
}

bool CControlList::IsSelected(unsigned row) {
  const CObject3D* object = GetController(row);
  return object && object->IsSelected();
}

bool CControlList::IsDefaultFocus(unsigned row) {
  const CObject3D* object = GetController(row);
  return object && object->IsLastSelected();
}

void CControlList::UnselectAll() {
  if (CScene* scene = picker::CurrentScene())
    Run(CActionDeselectAllControllers::ActionInfo, CParamList(1, new CParameterDirect<CDataObject*>(scene)));
}

// The row plays no part: the rename dialog is updated from its own record of the last clicked
// objects.
void CControlList::ActivateData(unsigned) {
  CRenameDialog::UpdateSelection(CRenameDialog::LastClickedObjects);
}

void CControlList::SelectDataArray(std::vector<unsigned> const& rows) {
  std::vector<CDataObject*> objects;
  for (unsigned row : rows)
    if (CObject3D* object = GetController(row)) objects.push_back(object);
  // Rows without an object were skipped above; when none is left, no command is run.
  if (objects.empty()) return;
  // The parameter holds the address of a local vector, so the command may use it only until this
  // call returns and must not keep it.
  Run(CActionSelectObjectArray::ActionInfo,
      CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&objects)));
  Invalidate();
}

void CControlList::UnselectDataArray(std::vector<unsigned> const& rows) {
  std::vector<CDataObject*> objects;
  for (unsigned row : rows)
    if (CObject3D* object = GetController(row)) objects.push_back(object);
  if (objects.empty()) return;
  // Passes the address of a local vector too, valid only during the call.
  Run(CActionDeselectObjectArray::ActionInfo,
      CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&objects)));
  Invalidate();
}

// Changes the colour only for a constrained object; otherwise the caller's colour stands.
void CControlList::GetTextColor(unsigned row, RGBAi& colour) {
  const CObject3D* object = GetController(row);
  if (object && object->GetConstraint()) colour = CInterfaceDrawEngine::colorTextDim;
}

void CControlList::SetRenameToolItem() {
  CRenameDialog::CreateOrUpdateDialog(MainGLHost());
}

QString CControlList::GetToolTipText(unsigned part) {
  if (part >= 1) {
    // Part 0 goes to the base class and part n is the nth visible row: scrolled to row 10, part 3
    // is row 12. The size test below covers parts under the last row. Without a layer, every
    // listed row gets this text.
    const unsigned row = static_cast<unsigned>(GetScrollPos(0)) + part - 1;
    const CAnimStack* stack = picker::CurrentStack();
    if (row < _rows.size() && (!stack || InAnotherLayer(stack, _rows[row])))
      return QString(CLocalString(kAnotherSpaceSwitchText));
  }
  return CRenderListCtrl::GetToolTipText(part);
}

// Entry i of the result is the old position that moves to i. For count 5, dragged {3, 1} and
// before 2, the staying entries are 0, 2, 4; the moved ones go in front of 2 in drag order, giving
// {0, 3, 1, 2, 4}. Positions of `count` or more and repeated ones are dropped, so the result holds
// each position exactly once.
std::vector<unsigned> CControlList::DropPermutation(unsigned count, const std::vector<unsigned>& dragged,
                                                    unsigned before) {
  std::vector<unsigned> order;
  order.reserve(count);
  std::vector<bool> moving(count, false);
  for (unsigned position : dragged)
    if (position < count) moving[position] = true;
  for (unsigned i = 0; i < count; ++i)
    if (!moving[i]) order.push_back(i);
  // The insertion point: the first staying entry at or after the drop position.
  auto at = std::find_if(order.begin(), order.end(), [before](unsigned i) { return i >= before; });
  std::vector<unsigned> moved;
  for (unsigned position : dragged)
    if (position < count && std::find(moved.begin(), moved.end(), position) == moved.end())
      moved.push_back(position);
  order.insert(at, moved.begin(), moved.end());
  return order;
}

void CControlList::Drop(unsigned dropRow) {
  CCharacter* character = picker::CurrentCharacter();
  // If the character changed since the rows were built, row numbers refer to another character's
  // controllers and the drop is ignored.
  if (!character || character != _followedCharacter) return;
  const auto& controllers = character->GetControllers();
  const unsigned count = static_cast<unsigned>(controllers.GetCount());
  // Positions in "Controllers" of the rows, and of the end.
  auto positionOf = [&](unsigned row) -> unsigned {
    // Rows leave out some controllers, so a row number is not a position in "Controllers": with A,
    // B, C there and only A and C listed, row 1 is position 2. An object that is not found maps to
    // `count`, which DropPermutation skips when dragged and takes as the end when dropped on.
    const CObject3D* object = GetController(row);
    if (!object) return count;
    const int64_t index = controllers.IndexOf(object);
    return index < 0 ? count : static_cast<unsigned>(index);
  };
  std::vector<unsigned> dragged;
  for (unsigned row : GetDraggedIndices()) dragged.push_back(positionOf(row));
  // A drop below the last row moves the controllers to the very end of "Controllers", behind any
  // unlisted ones.
  const unsigned before = dropRow < _rows.size() ? positionOf(dropRow) : count;
  std::vector<unsigned> order = DropPermutation(count, dragged, before);
  Run(CActionPickerReorderControllers::ActionInfo,
      CParamList(2, new CParameterDirect<CCharacter*>(character),
                 new CParameterDirect<std::vector<unsigned>>(order)));
}

// ---- Refresh ----

void CControlList::MarkForRebuild() {
  // Only raises the flag; the work waits for UpdateButtons, so many notifications before a refresh
  // cost a single rebuild.
  _rebuild = true;
  Invalidate();
}

void CControlList::FollowCurrent() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  CDataObject* stack = manager ? manager->GetCurrentStack() : nullptr;
  // Called on every refresh and every paint, so the usual case of no change must leave early.
  if (scene == _followedScene && character == _followedCharacter && stack == _followedStack) return;
  _followedScene = scene;
  _followedCharacter = character;
  _followedStack = stack;
  // The raw pointers serve to detect a switch, while the references bring the value and deletion
  // notices that OnRefValueChanged and OnRefDeleted handle.
  _sceneRef = scene;
  _characterRef = character;
  _stackRef = stack;
  // The focus index refers to the old rows, so it is reset together with them.
  SetFocusIndex(None);
  _rows.clear();
  MarkForRebuild();
}

void CControlList::OnRefValueChanged(const CDataObject*, const CAtom& name) {
  // These values decide which rows and controls exist: layer flags switch the controller editing
  // mode, and the others affect the controller order, the transform mode or the rig context. Any
  // other change, such as a name, needs only a repaint.
  if (name == CAnimStack::__Flags || name == CCharacter::__Controllers || name == CCharacter::__CurrentPose ||
      name == CScene::__InterfaceContextIndex)
    MarkForRebuild();
  Invalidate();
}

void CControlList::OnRefDeleted(CReferenceBase*, CDataObject*) {
  // Clearing the raw pointers makes the next FollowCurrent compare against null, so a new object
  // created at the same address is not mistaken for the deleted one.
  _followedScene = _followedCharacter = _followedStack = nullptr;
  _rows.clear();
  DestroyRowControls();
  MarkForRebuild();
}

void CControlList::OnValueChanged(const CDataObject* object, const CAtom&) {
  // Keys changed in a track of the shown layer leave the rows and their controls as they are; only
  // the object's space-switched mark may change, which the next refresh checks for that object.
  const auto* track = dynamic_cast<const CAnimTrackBase*>(object);
  CObject3D* target = track ? track->GetTarget() : nullptr;
  if (!_rebuild && target && _iconStack && _iconStack == _stackRef.Get() &&
      TrackAt(_iconStack, target) == track && _rowOf.count(target)) {
    // The same object may be queued several times. Comparing _iconStack with the reference above
    // makes sure that the marks still belong to the followed layer.
    _keysChanged.push_back(target);
    Invalidate();
    return;
  }
  // Outside the space-switch marks (edit-layer mode, the rig context without a layer) keys show
  // nowhere in the rows.
  if (!_rebuild && target && !_iconStack && _rowOf.count(target) && _stackRef.Get() &&
      TrackAt(dynamic_cast<CAnimStack*>(_stackRef.Get()), target) == track) {
    Invalidate();
    return;
  }
  // Everything else can add or remove rows or controls: a skinned mesh, a changed shape, or a
  // track of an unlisted object or another layer.
  MarkForRebuild();
}

void CControlList::OnHierarchyChanged(CDataObject* target, CDataObject*) {
  if (target && target == _followedStack) MarkForRebuild();
}

void CControlList::OnObjectRemoved(CDataObject* object) {
  // A listed object leaving the document must not be painted before the next rebuild.
  if (!dynamic_cast<CObject3D*>(object)) return;
  if (std::find(_rows.begin(), _rows.end(), object) == _rows.end()) return;
  // All rows go, not just one, as removing one would shift the numbers that the controls hold.
  // _rowOf keeps old entries until the rebuild, but it is not consulted while _rebuild is set.
  _rows.clear();
  MarkForRebuild();
}

void CControlList::DestroyRowControls() {
  auto destroy = [](auto& controls) {
    for (auto* control : controls)
      if (control) control->DestroyWindow();
    controls.clear();
  };
  destroy(_hammers);
  destroy(_spaceButtons);
  destroy(_spaceIcons);
  destroy(_locks);
  destroy(_smooths);
  destroy(_sliders);
}

void CControlList::OnDestroy() {
  // The row controls go while the list itself still exists, before the base class takes it down.
  DestroyRowControls();
  CRenderListCtrl::OnDestroy();
}

void CControlList::RefreshChangedKeys() {
  std::vector<CObject3D*> changed;
  // The queue is emptied before anything else, so no return path leaves old entries in it.
  changed.swap(_keysChanged);
  if (_rebuild || !_iconStack) return;
  for (CObject3D* object : changed) {
    const auto it = _rowOf.find(object);
    if (it == _rowOf.end()) continue;
    // _switched holds the mark found at the last rebuild. One difference is enough, since a
    // rebuild works out every mark again.
    if (_switched[it->second] != _iconStack->IsObjectSpaceSwitched(object)) {
      // A mark comes or goes: the icons are placed again with the rows.
      _rebuild = true;
      return;
    }
  }
}

void CControlList::UpdateButtons() {
  // Has to come before the test of _rebuild, because a changed mark raises that flag.
  if (!_keysChanged.empty()) RefreshChangedKeys();
  if (!_rebuild) return;
  // Lowered before the work starts, so a notification that arrives during the rebuild raises it
  // again for the next refresh.
  _rebuild = false;
  _keysChanged.clear();
  _created = 0;
  // Kept to tell at the end whether the rows really changed. After FollowCurrent or
  // OnObjectRemoved has emptied _rows, any non-empty result counts as a change and the scroll
  // range is measured again.
  const std::vector<CObject3D*> previousRows = std::move(_rows);
  _rows.clear();
  auto* character = dynamic_cast<CCharacter*>(_characterRef.Get());
  const int mode = character ? character->GetCurrentTransformMode(false) : -1;
  CAnimStack* stack = dynamic_cast<CAnimStack*>(_stackRef.Get());
  // A layer that belongs to another character is treated as no layer, so its tracks neither filter
  // these rows nor give them marks or sliders.
  if (stack && character && CCharacter::FindCharacter(stack) != character) stack = nullptr;
  const bool editLayer = stack && (stack->GetFlags() & CAnimStack::FlagControllerEditing) != 0;
  const CDialogManager* manager = CDialogManager::GetOrNot();
  const bool rigContext = manager && manager->GetInterfaceContext() == 0;

  size_t hammerCount = 0;
  size_t lockCount = 0;
  if (character) {
    // While the layer's controller set is being edited, the layer is not passed on: objects
    // without a track must be listed too, or their hammer could not add them.
    _rows = picker::NavigationOrder(character, editLayer ? nullptr : stack);
    if (editLayer)
      hammerCount = stack->ShowsControllerHammers() ? _rows.size() : 0;
    else
      lockCount = rigContext && mode == 5 ? _rows.size() : 0;
  }
  std::vector<unsigned> smoothRows, spaceRows, iconRows;
  std::vector<std::pair<unsigned, CAnimTrackBlendshape*>> sliderRows;
  // Null while editing the layer, which turns off the space-switch marks and sends OnValueChanged
  // down its second branch.
  _iconStack = stack && !editLayer ? stack : nullptr;
  _rowOf.clear();
  _switched.assign(_rows.size(), false);
  for (unsigned r = 0; r < _rows.size(); ++r) {
    // One pass collects the rows that need each kind of control. The vectors hold ascending row
    // numbers, and each control vector is later matched to its own by index.
    CObject3D* object = _rows[r];
    _rowOf.emplace(object, r);
    if (mode == 5 && dynamic_cast<CJoint*>(object)) smoothRows.push_back(r);
    if ((mode == 2 || mode == 4) && object->CanBeSwitchingSpace()) spaceRows.push_back(r);
    if (_iconStack && _iconStack->IsObjectSpaceSwitched(object)) {
      _switched[r] = true;
      iconRows.push_back(r);
    }
    if (CAnimTrackBlendshape* track = InfluenceTrack(stack, object)) sliderRows.emplace_back(r, track);
  }

  // Controls of rows that stay are kept: only the missing ones are made, the extra ones go.
  _created +=
      Reconcile(_hammers, hammerCount, [this](unsigned r) { return new CRenderStackHammerButton(r, this); });
  _created +=
      Reconcile(_locks, lockCount, [this](unsigned r) { return new CRenderPickerLockButton(r, this); });
  _created += Reconcile(_smooths, smoothRows.size(),
                        [this](unsigned r) { return new CRenderPickerSmoothButton(r, this); });
  _created += Reconcile(_spaceButtons, spaceRows.size(),
                        [this](unsigned r) { return new CRenderSpaceSwitchingSpaceButton(r, this); });
  _created += Reconcile(_spaceIcons, iconRows.size(),
                        [this](unsigned r) { return new CRenderSpaceSwitchingSpaceIcon(r, this); });
  // These controls exist only for some rows, so each gets its row here. Hammers and locks need
  // none: there are either none of them or one per row, so the index is the row.
  for (size_t i = 0; i < smoothRows.size(); ++i) _smooths[i]->SetRow(smoothRows[i]);
  for (size_t i = 0; i < spaceRows.size(); ++i) _spaceButtons[i]->SetRow(spaceRows[i]);
  for (size_t i = 0; i < iconRows.size(); ++i) _spaceIcons[i]->SetRow(iconRows[i]);
  // Sliders are bound to their track: a slider whose track stays listed is kept.
  std::map<CAnimTrackBlendshape*, CRenderPickerBlendshapeSlide*> previous;
  for (CRenderPickerBlendshapeSlide* slider : _sliders) {
    // The first slider of each track is kept; one without a track, or a second one for the same
    // track, is destroyed. Since _actionOpen lives in the slider, keeping it lets a drag continue
    // across a rebuild.
    if (slider && slider->GetTrack() && !previous.count(slider->GetTrack()))
      previous[slider->GetTrack()] = slider;
    else if (slider)
      slider->DestroyWindow();
  }
  _sliders.clear();
  for (const auto& [row, track] : sliderRows) {
    auto it = previous.find(track);
    if (it != previous.end()) {
      _sliders.push_back(it->second);
      // Taken out once reused, so that what remains in `previous` at the end is exactly the
      // sliders whose track is no longer listed.
      previous.erase(it);
    } else {
      _sliders.push_back(new CRenderPickerBlendshapeSlide(this, track));
      ++_created;
    }
  }
  for (auto& entry : previous) entry.second->DestroyWindow();

  // Placement: the right column at W - H - S, the smoothing switch one button to its left.
  const QRectangle draw = GetDrawRect();
  // The right edge is inclusive, so 0 to 299 is 300 wide. The lower bound of 0 is needed before
  // the cast, as a negative width would become a huge unsigned one.
  const unsigned width = static_cast<unsigned>(std::max(draw.right - draw.left + 1, 0));
  const int h = GetItemHeight();
  const int half = HalfScrollBar();
  for (CRenderStackHammerButton* b : _hammers) b->PositionOnList(width, h, 0);
  for (CRenderPickerLockButton* b : _locks) b->PositionOnList(width, h, 0);
  // Shifted left by one row height because the lock buttons use the right column in the same
  // transform mode.
  for (CRenderPickerSmoothButton* b : _smooths) b->PositionOnList(width, h, -h);
  for (CRenderSpaceSwitchingSpaceButton* b : _spaceButtons) b->PositionOnList(width, h, 0);
  for (CRenderSpaceSwitchingSpaceIcon* b : _spaceIcons) b->PositionOnList(width, h, 0);
  for (size_t i = 0; i < _sliders.size(); ++i) {
    CRenderPickerBlendshapeSlide* slider = _sliders[i];
    const int w = slider->GetLocalRect().Width();
    // The slider keeps its own width and ends where the right column begins: with width 300, row
    // height 20, half 6 and a slider of 60, x is 214 and the column starts at 274. _sliders and
    // sliderRows were filled in the same order, so index i matches in both.
    slider->MoveWindow(static_cast<int>(width) - h - half - w, static_cast<int>(sliderRows[i].first) * h);
    slider->ResizeWindow(w, h - 1);
  }

  // Row texts end before the first per-row control.
  const QRectangle window = GetWindowRect();
  int limit = window.right - window.left + 1 - half;
  auto leftOf = [](const CRenderControl* control) { return control->GetLocalRect().left - 1; };
  // Each line replaces the limit of the one before, so the last non-empty kind decides. The
  // smoothing switches come after the locks because they stand to their left. The front control is
  // enough, as a column shares one x: a left edge of 274 gives a limit of 273.
  if (!_hammers.empty()) limit = leftOf(_hammers.front());
  if (!_locks.empty()) limit = leftOf(_locks.front());
  if (!_smooths.empty()) limit = leftOf(_smooths.front());
  if (!_sliders.empty()) limit = leftOf(_sliders.front());
  if (!_spaceButtons.empty()) limit = leftOf(_spaceButtons.front());
  if (!_spaceIcons.empty()) limit = leftOf(_spaceIcons.front());
  SetFadeLimit(limit);
  // The scroll range and content width measure every row's text: only new rows need them again.
  if (_rows != previousRows) RequestScrollUpdate();
  Invalidate();
}

void CControlList::OnRefresh() {
  // The rows must belong to the current objects before the controls are built, and both must be
  // done before the base class refreshes.
  FollowCurrent();
  UpdateButtons();
  CRenderListCtrl::OnRefresh();
}

void CControlList::Paint() {
  // A scene, character or layer switched since the last refresh: the old rows are not shown. The
  // new ones are built by the refresh step, which may create controls.
  FollowCurrent();
  CRenderListCtrl::Paint();
}

void CControlList::OnSelectionChanged() {
  CScene* scene = picker::CurrentScene();
  CSelectionManager* manager = scene ? CSelectionManager::Get(scene) : nullptr;
  CSelection* last = manager ? manager->GetLastSelection() : nullptr;
  // The selection manager works with selections, not objects; the object is the parent of the last
  // one.
  const auto* object = last ? dynamic_cast<const CObject3D*>(last->GetParent()) : nullptr;
  if (object) {
    const auto it = std::find(_rows.begin(), _rows.end(), object);
    if (it != _rows.end()) {
      const auto row = static_cast<unsigned>(it - _rows.begin());
      // Scrolls only when the focus moves to another row, so further notices for the same object
      // do not undo the user's own scrolling.
      if (row != GetFocusIndex()) {
        SetFocusIndex(row);
        const int first = GetScrollPos(0);
        const int page = std::max(GetVisibleRows(), 1);
        // Scrolls by the least amount that shows the row: with first 10 and a page of 5, row 7
        // becomes the top row, while row 17 sets the position to 13 and becomes the bottom one. A
        // row already in view causes no scrolling.
        if (static_cast<int>(row) < first)
          SetScrollPos(0, static_cast<int>(row));
        else if (static_cast<int>(row) >= first + page)
          SetScrollPos(0, static_cast<int>(row) - page + 1);
      }
    }
  }
  Invalidate();
}
