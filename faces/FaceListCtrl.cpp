/*
 * Shows the blendshape controllers of the current character as a two-level tree: controllers at
 * the top, the placements of their channels flattened beneath them. Rows carry raw object
 * pointers, which the base list obtains through the enumeration methods. Watched members,
 * hierarchy changes and a change of character set a rebuild flag, and the next refresh updates the
 * mesh combo, then the rows, then the small buttons at the right edge. Edits go out as user
 * actions from the buttons, the context menu, folding and dropped shapes, and come back as change
 * notifications. Pointers kept between refreshes (rows, drop target, pending rename) are dropped
 * when their object leaves or the character changes.
 */
#include "faces/FaceListCtrl.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/selection/SelectedObjects.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "faces/BlendshapeEditActions.h"
#include "faces/FaceDialog.h"
#include "mesh/Mesh.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "scene/Character.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "scene/Object3DHiddenInTree.h"
#include "ui/controls/ContextMenuCallback.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/DragContentManager.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenameDialog.h"

#include <algorithm>

namespace {

constexpr int kTextFont = 3;
constexpr unsigned kLeftOut = CContextMenu::EntryLeftOut;
constexpr unsigned kSeparator = CContextMenu::EntrySeparator;
// Down-pointing triangle for an open controller row; the next one points right for a closed row.
const QString kOpenedGlyph = QString(QChar(0x25BE));
const QString kClosedGlyph = QString(QChar(0x25B8));

// Rows and drag payloads travel as untyped pointers, so whatever is put into them must point at a
// CDataObject, or this cast is invalid.
CDataObject* Item(void* item) {
  return static_cast<CDataObject*>(item);
}

// Checked downcast that asks the object's class registration first. Null input and an object of
// another kind both give null, so callers can test the kind and get the typed pointer in one step.
template <class T>
T* As(void* item) {
  CDataObject* object = Item(item);
  return object && object->IsKindOf(T::ClassReg()) ? static_cast<T*>(object) : nullptr;
}

template <class T>
const T* As(const CDataObject* object) {
  return object && object->IsKindOf(T::ClassReg()) ? static_cast<const T*>(object) : nullptr;
}

// Common exit for the edits made here. Without an action manager the request is dropped silently.
void Run(const CUserActionInfoBase& info, const CParamList& params) {
  if (CUserActionManager* manager = CUserActionManager::Get()) manager->ExecuteAction(info, params, nullptr);
}

// Scales the picture to one pixel less than the row height, keeping a gap between the pictures of
// neighbouring rows.
InterfaceTexture* RowTexture(CInterfaceDrawEngine* engine, const char* name) {
  return engine->GetInterfaceTextureResizeY(QString::fromLatin1(name), CFaceListCtrl::RowHeight - 1);
}

// A picture that failed to load counts as zero width, so the layout sums still work and later
// items close up to the left.
int WidthOf(const InterfaceTexture* texture) {
  return texture ? texture->width : 0;
}

// The rectangle's right and bottom edges are inclusive, hence the minus one: a texture 20 wide
// drawn at x = 10 covers pixels 10 to 29.
void DrawAt(const InterfaceTexture* texture, int x, int y, const RGBAi& colour) {
  if (!texture) return;
  controlpaint::DrawTextureTinted(texture, QRectangle(x, y, x + texture->width - 1, y + texture->height - 1),
                                  colour);
}

CMirrorMatch CurrentMirrorMatch() {
  return CMirrorPreferences::CurrentMirrorMatch();
}

}  // namespace

// ---- Row buttons ----

CFaceListButton::CFaceListButton(CRenderControl* parent, const CLocalString& name, const QString& image,
                                 CDataObject* object)
    : CRenderButtonSwitch(parent, name, image), _object(object) {}

// The button has no selection state of its own; it mirrors that of the object behind its row, and
// a button without an object reads as unselected.
bool CFaceListButton::IsSelected() {
  return _object && _object->IsSelected();
}

bool CFaceListButton::IsLastSelected() {
  return _object && _object->IsLastSelected();
}

CFaceListPositionButton::CFaceListPositionButton(CRenderControl* parent,
                                                 CBlendshapeFaceController* controller)
    : CFaceListButton(parent, CLocalString(0), QString(), controller) {}

// Rows of the table are left, right and neither; columns are down and up. The side is clamped to
// 0..2, so TextureName(true, 1) gives "BShape_Sel_Up_R.png" and a side of 7 gives a name without a
// letter.
QString CFaceListPositionButton::TextureName(bool up, int side) {
  static const char* const names[3][2] = {{"BShape_Sel_Down_L.png", "BShape_Sel_Up_L.png"},
                                          {"BShape_Sel_Down_R.png", "BShape_Sel_Up_R.png"},
                                          {"BShape_Sel_Down.png", "BShape_Sel_Up.png"}};
  return QString::fromLatin1(names[std::min(std::max(side, 0), 2)][up ? 1 : 0]);
}

// Worked out from the controller on each call, so a moved controller shows the right picture
// without the button being rebuilt. The side depends on the current mirror match as well as on the
// controller.
InterfaceTexture* CFaceListPositionButton::GetTexture() {
  const auto* controller = As<CBlendshapeController>(GetObject());
  CInterfaceDrawEngine* engine = CInterfaceDrawEngine::GetOrNot();
  if (!controller || !engine) return nullptr;
  const CBlendshapeController::EPositionSide side = controller->GetPositionSide(CurrentMirrorMatch());
  // Anything that is neither left nor right falls to index 2, the pair of pictures without a side
  // letter.
  const int index = side == CBlendshapeController::EPositionSide::Left    ? 0
                    : side == CBlendshapeController::EPositionSide::Right ? 1
                                                                          : 2;
  const float half = CRenderEngine::GetResourceScale(false) * 0.5f;
  return engine->GetInterfaceTextureScale(TextureName(controller->IsUp(), index), half, half);
}

// The action runs only when the release happens over the button; letting go elsewhere cancels the
// click. The base is told in both cases, so it can finish its pressed state.
void CFaceListPositionButton::OnDrop(bool over) {
  CFaceListButton::OnDrop(over);
  if (!over) return;
  auto* controller = dynamic_cast<CBlendshapeFaceController*>(GetObject());
  if (controller)
    Run(CActionModifyPositionBlendshapeController::ActionInfo,
        CParamList(1, new CParameterDirect<CBlendshapeFaceController*>(controller)));
}

CFaceListBlendshapeInfoButton::CFaceListBlendshapeInfoButton(CRenderControl* parent, const CLocalString& name,
                                                             const QString& image,
                                                             CBlendshapeInfoBlendshape* info)
    : CFaceListButton(parent, name, image, info) {}

// The unchecked cast holds because the constructor accepts nothing but a
// CBlendshapeInfoBlendshape. A null object stays null, which the callers test for.
CBlendshapeInfoBlendshape* CFaceListBlendshapeInfoButton::GetInfo() const {
  return static_cast<CBlendshapeInfoBlendshape*>(GetObject());
}

CFaceListPlusButton::CFaceListPlusButton(CRenderControl* parent, CBlendshapeInfoBlendshape* info)
    : CFaceListBlendshapeInfoButton(parent, CLocalString(NameText), QString(), info) {}

InterfaceTexture* CFaceListPlusButton::GetTexture() {
  CInterfaceDrawEngine* engine = CInterfaceDrawEngine::GetOrNot();
  const float half = CRenderEngine::GetResourceScale(false) * 0.5f;
  return engine ? engine->GetInterfaceTextureScale(QStringLiteral("BShape_List_New_Track.png"), half, half)
                : nullptr;
}

// Hands the placement's channel to the command that adds a channel, whereas the slash button hands
// the same channel to the command that adds a placement. A placement without a channel makes the
// click do nothing.
void CFaceListPlusButton::OnDrop(bool over) {
  CFaceListButton::OnDrop(over);
  if (!over) return;
  if (CBlendshapeChannel* channel = GetInfo() ? GetInfo()->GetBlendshapeChannel() : nullptr)
    Run(CActionAddBlendshapeChannel::ActionInfo,
        CParamList(1, new CParameterDirect<CBlendshapeChannel*>(channel)));
}

CFaceListSlashButton::CFaceListSlashButton(CRenderControl* parent, CBlendshapeInfoBlendshape* info)
    : CFaceListBlendshapeInfoButton(parent, CLocalString(NameText), QString(), info) {}

InterfaceTexture* CFaceListSlashButton::GetTexture() {
  CInterfaceDrawEngine* engine = CInterfaceDrawEngine::GetOrNot();
  const float half = CRenderEngine::GetResourceScale(false) * 0.5f;
  return engine ? engine->GetInterfaceTextureScale(QStringLiteral("BShape_List_Insert_Track.png"), half, half)
                : nullptr;
}

void CFaceListSlashButton::OnDrop(bool over) {
  CFaceListButton::OnDrop(over);
  if (!over) return;
  if (CBlendshapeChannel* channel = GetInfo() ? GetInfo()->GetBlendshapeChannel() : nullptr)
    Run(CActionAddBlendshapeInfo::ActionInfo,
        CParamList(1, new CParameterDirect<CBlendshapeChannel*>(channel)));
}

// ---- The list ----

InterfaceTexture* CFaceListCtrl::_SliderTex = nullptr;
// These pictures are shared through class-wide pointers and stay null until LoadTextures finds a
// draw engine, so the drawing code has to accept null.
InterfaceTexture* CFaceListCtrl::_LMBTex = nullptr;
InterfaceTexture* CFaceListCtrl::_MMBTex = nullptr;
InterfaceTexture* CFaceListCtrl::_RMBTex = nullptr;
InterfaceTexture* CFaceListCtrl::_sliderUpTex = nullptr;
InterfaceTexture* CFaceListCtrl::_upTex = nullptr;
InterfaceTexture* CFaceListCtrl::_bottomTex = nullptr;
InterfaceTexture* CFaceListCtrl::_leftTex = nullptr;
InterfaceTexture* CFaceListCtrl::_rightTex = nullptr;

namespace {
// The members whose change rebuilds the rows (a name only repaints).
const CMemberAtomBase* const kWatched[] = {
    &CDataObject::__Name,
    &CBlendshapeInfoBlendshape::__Position,
    &CBlendshapeInfoBlendshape::__Blendshape,
    &CBlendshapeController::__Opened,
    &CBlendshapeController::__BlendshapeChannelArray,
    &CBlendshapeFaceController::__Click,
    &CBlendshapeFaceController::__InteractiveFaces,
};
}  // namespace

// Subscribes to the watched members and to the hierarchy. The member registrations name no
// particular object, so OnValueChanged has to sort out changes that belong to another character.
CFaceListCtrl::CFaceListCtrl(CRenderControl* parent, CRenderComboBlendshapeMesh* combo)
    : CListController(parent, CLocalString(NameText)), _combo(combo) {
  ModifyStyle(0, StyleTreeLines);
  SetItemHeight(RowHeight);
  CDialogManager* manager = CDialogManager::GetOrNot();
  // Follows the dialog manager's current character reference, so switching characters arrives as
  // OnProxyTargetChanged. Without a manager the proxy has nothing to follow and the list stays
  // empty.
  _characterProxy = std::make_unique<CRefProxy<CReference<CDataObject>>>(
      this, manager ? manager->GetCurrentCharacterReference() : nullptr);
  for (const CMemberAtomBase* member : kWatched)
    CSubscriptorRegistry::RegisterGeneralSubscriptor(member, this, nullptr);
  CSubscriptorRegistry::RegisterHierarchySubscriptor(this);
}

// Undoes the constructor's registrations with the same arguments. A member added to kWatched is
// covered on both sides, because both loops walk that table.
CFaceListCtrl::~CFaceListCtrl() {
  for (const CMemberAtomBase* member : kWatched)
    CSubscriptorRegistry::UnregisterGeneralSubscriptor(member, this, nullptr);
  CSubscriptorRegistry::UnregisterHierarchySubscriptor(this);
  // The proxy was given a pointer to this list, so it is released while the list's other members
  // still exist.
  _characterProxy.reset();
}

void CFaceListCtrl::LoadTextures() {
  // Textures belong to the draw engine: they are loaded again when it changes.
  CInterfaceDrawEngine* engine = CInterfaceDrawEngine::GetOrNot();
  // Makes the call cheap enough for each layout and paint method to begin with it; the work is
  // done once per draw engine.
  if (engine == _texturesEngine) return;
  _texturesEngine = engine;
  // When the engine has gone its textures have gone too, so the pointers are cleared rather than
  // left dangling, and the background is taken away from the base list.
  if (!engine) {
    _SliderTex = _LMBTex = _MMBTex = _RMBTex = _sliderUpTex = nullptr;
    _upTex = _bottomTex = _leftTex = _rightTex = _paintToUnlockTex = _dropShapeTex = nullptr;
    SetBackgroundImage(nullptr);
    return;
  }
  _SliderTex = RowTexture(engine, "BShape_Generic.png");
  _LMBTex = RowTexture(engine, "BShape_LMB.png");
  _MMBTex = RowTexture(engine, "BShape_MMB.png");
  _RMBTex = RowTexture(engine, "BShape_RMB.png");
  _sliderUpTex = RowTexture(engine, "BShape_List_Y.png");
  _upTex = RowTexture(engine, "BShape_List_Up.png");
  _bottomTex = RowTexture(engine, "BShape_List_Bottom.png");
  _leftTex = RowTexture(engine, "BShape_List_Left.png");
  _rightTex = RowTexture(engine, "BShape_List_Right.png");
  const float half = CRenderEngine::GetResourceScale(false) * 0.5f;
  SetBackgroundImage(engine->GetInterfaceTextureScale(QStringLiteral("BShape_Backg.png"), half, half));
  _paintToUnlockTex = RowTexture(engine, "BShape_Paint_To_Unlock.png");
  _dropShapeTex = RowTexture(engine, "BShape_Dnd_Shape.png");
}

// Gives null when nothing is current and also when the current object is not a CCharacter; callers
// treat both as an empty list.
CCharacter* CFaceListCtrl::GetCharacter() const {
  return dynamic_cast<CCharacter*>(_characterProxy ? _characterProxy->Get() : nullptr);
}

// Collects the character's blendshape controllers in their stored order, limited to the mesh
// chosen in the combo. It reads the combo's mesh list as last refreshed, which is why OnRefresh
// updates the combo before the rows.
std::vector<CBlendshapeController*> CFaceListCtrl::ListedControllers() const {
  std::vector<CBlendshapeController*> listed;
  const CCharacter* character = GetCharacter();
  if (!character) return listed;
  const CMesh* mesh = nullptr;
  if (_combo) {
    const int selection = CRenderComboBlendshapeMesh::_sSelection.load();
    const std::vector<CMesh*>& meshes = _combo->GetMeshes();
    // An index past the meshes leaves the mesh null, which means no filter. With two meshes, 0 and
    // 1 pick one of them, while 2, the "All" entry, lists the controllers of both.
    if (selection >= 0 && static_cast<size_t>(selection) < meshes.size()) mesh = meshes[selection];
  }
  const CReferenceArray<CObject3D>& controllers = character->GetControllers();
  for (size_t i = 0; i < controllers.GetCount(); ++i) {
    CObject3D* object = controllers[i];
    auto* controller = object && object->IsKindOf(CBlendshapeController::ClassReg())
                           ? static_cast<CBlendshapeController*>(object)
                           : nullptr;
    // The array can hold empty references and objects of other kinds, both of which were turned
    // into null above.
    if (controller && (!mesh || controller->GetMesh().Get() == mesh)) listed.push_back(controller);
  }
  return listed;
}

// ---- Model ----

bool CFaceListCtrl::GetOpenedState(void* item) const {
  const auto* controller = As<CBlendshapeController>(item);
  return controller && controller->IsOpened();
}

// The fold state is stored in the controller, not in the list, so it is changed by a command, and
// __Opened is among the watched members that bring the rebuild. This is why the method can be
// const.
void CFaceListCtrl::SetOpenedState(void* item, bool open) const {
  if (!item) return;
  Run(CActionOpenBlendshapeController::ActionInfo,
      CParamList(2, new CParameterDirect<CDataObject*>(Item(item)), new CParameterDirect<bool>(open)));
}

void CFaceListCtrl::GetString(void* item, QString& text) const {
  if (const auto* info = As<CBlendshapeInfoBlendshape>(item))
    text = info->GetName();
  else
    text = item ? Item(item)->GetName().GetName() : QString();
}

// A null item asks for the top level. For a controller, the placements of its channels are put in
// one flat sequence, channel by channel: channels holding 2 and 1 placements give three child
// rows.
void CFaceListCtrl::EnumChildren(void* item, std::vector<void*>& children) const {
  children.clear();
  if (!item) {
    for (CBlendshapeController* controller : ListedControllers()) children.push_back(controller);
    return;
  }
  const auto* controller = As<CBlendshapeController>(item);
  if (!controller) return;
  const CReferenceArray<CBlendshapeChannel>& channels = controller->GetBlendshapeChannelArray();
  for (size_t c = 0; c < channels.GetCount(); ++c) {
    const CBlendshapeChannel* channel = channels[c];
    if (!channel) continue;
    const CReferenceArray<CBlendshapeInfoBlendshape>& infos = channel->GetBlendshapeInfoArray();
    for (size_t i = 0; i < infos.GetCount(); ++i)
      if (infos[i]) children.push_back(infos[i]);
  }
}

// A controller counts as a parent even when its channels are empty, so its row can be folded
// before it has any placement. Other objects qualify only through a direct child that is a
// controller.
bool CFaceListCtrl::HasChildren(void* item) const {
  if (As<CBlendshapeController>(item)) return true;
  const CDataObject* object = item ? Item(item) : nullptr;
  if (!object) return false;
  for (const CDataObject* child : object->GetChildren())
    if (child->IsKindOf(CBlendshapeController::ClassReg())) return true;
  return false;
}

void* CFaceListCtrl::GetParent(void* item) const {
  // A placement's row sits under its controller's (channels have no row); a controller's row is at
  // the top.
  if (const auto* info = As<CBlendshapeInfoBlendshape>(item)) return info->GetBlendshapeController();
  return nullptr;
}

bool CFaceListCtrl::CanRename(void* item) const {
  return As<CBlendshapeController>(item) != nullptr;
}

bool CFaceListCtrl::CanDrag(void* item) const {
  return As<CBlendshapeController>(item) != nullptr;
}

// Accepts exactly one dragged shape, onto a placement that is not waiting for its pick area to be
// painted, and only if the shape belongs to the mesh that the placement's controller drives.
// OnLButtonUp relies on these checks for its unchecked casts.
bool CFaceListCtrl::CanDropShapes(const std::vector<void*>& dragged, const CDataObject* target) {
  const auto* info = As<CBlendshapeInfoBlendshape>(target);
  if (!info || dragged.size() != 1 || info->MustPaintPickAreaToUnlock()) return false;
  const auto* shape = As<CBlendshape>(static_cast<const CDataObject*>(dragged.front()));
  if (!shape) return false;
  // A shape lives in its mesh's "Blendshapes" folder.
  const CDataObject* folder = shape->GetParent();
  const CDataObject* mesh = folder ? folder->GetParent() : nullptr;
  const CBlendshapeController* controller = info->GetBlendshapeController();
  return mesh && controller && controller->GetMesh().Get() == mesh;
}

// The target is tested but left as it was; a null target, meaning no row under the pointer, is
// refused by the kind check.
bool CFaceListCtrl::CanDrop(void*& target) const {
  const CDragContentManager* drag = CDragContentManager::GetOrNot();
  return drag && CanDropShapes(drag->payload, Item(target));
}

// One and a half picture widths: the half holds the fold triangle, the whole the type picture.
// With a picture 20 wide the inclusive right edge is 29. Without textures the same sum uses
// RowHeight, and the bottom edge RowHeight - 2 matches a picture of height RowHeight - 1.
QRectangle CFaceListCtrl::GetIconRect() {
  LoadTextures();
  if (!_upTex) return QRectangle(0, 0, RowHeight + RowHeight / 2 - 1, RowHeight - 2);
  return QRectangle(0, 0, _upTex->width + _upTex->width / 2 - 1, _upTex->height - 1);
}

// The mouse button picture applies to face controllers alone. Other controllers, and a click value
// outside 0 to 2, show the generic picture.
InterfaceTexture* CFaceListCtrl::TypeTexture(const CBlendshapeController* controller) {
  if (const auto* face = As<CBlendshapeFaceController>(controller)) {
    switch (face->GetClick()) {
      case 0:
        return _LMBTex;
      case 1:
        return _MMBTex;
      case 2:
        return _RMBTex;
      default:
        return _SliderTex;
    }
  }
  return _SliderTex;
}

// A direction has a picture of its own only under a face controller; a placement elsewhere, or
// without a channel, gets the vertical slider picture. The default branch serves right.
InterfaceTexture* CFaceListCtrl::DirectionTexture(const CBlendshapeInfoBlendshape* info) {
  const CBlendshapeChannel* channel = info->GetBlendshapeChannel();
  if (!channel || !As<CBlendshapeFaceController>(info->GetBlendshapeController())) return _sliderUpTex;
  switch (channel->GetDirection()) {
    case CBlendshapeChannel::DirectionUp:
      return _upTex;
    case CBlendshapeChannel::DirectionDown:
      return _bottomTex;
    case CBlendshapeChannel::DirectionLeft:
      return _leftTex;
    default:
      return _rightTex;
  }
}

// Measures what DrawIcon draws and must add the same widths under the same conditions, or the
// measured text position will not match the drawn one. A later placement on its channel, pointing
// up and without a shape, gives InBetweenIndent plus the widths of _upTex and _dropShapeTex.
int CFaceListCtrl::IconAdvance(void* item) {
  LoadTextures();
  int x = 0;
  if (const auto* info = As<CBlendshapeInfoBlendshape>(item)) {
    if (!info->IsFirstOnThisChannel()) x += InBetweenIndent;
    x += WidthOf(DirectionTexture(info));
    if (info->MustPaintPickAreaToUnlock())
      x += WidthOf(_paintToUnlockTex);
    else if (!info->GetBlendshape().Get())
      x += WidthOf(_dropShapeTex);
  } else if (const auto* controller = As<CBlendshapeController>(item)) {
    x += WidthOf(_upTex) / 2 + WidthOf(TypeTexture(controller));
  }
  return x;
}

// Moves x past whatever was drawn, so the caller knows where the row's text begins, and returns
// false for an item that has no picture here. IconAdvance has to be changed along with it.
bool CFaceListCtrl::DrawIcon(void* item, int& x, int y, RGBAi const& colour, bool open) {
  LoadTextures();
  const RGBAi opaque{255, 255, 255, 255};
  if (const auto* info = As<CBlendshapeInfoBlendshape>(item)) {
    if (!info->IsFirstOnThisChannel()) x += InBetweenIndent;
    const InterfaceTexture* direction = DirectionTexture(info);
    DrawAt(direction, x, y, opaque);
    x += WidthOf(direction);
    // The paint request wins over the missing shape: a placement that still needs its pick area
    // painted would refuse a dropped shape, so it does not invite one.
    const InterfaceTexture* state = info->MustPaintPickAreaToUnlock() ? _paintToUnlockTex
                                    : !info->GetBlendshape().Get()    ? _dropShapeTex
                                                                      : nullptr;
    DrawAt(state, x, y, opaque);
    x += WidthOf(state);
    return true;
  }
  const auto* controller = As<CBlendshapeController>(item);
  if (!controller) return false;
  if (CRenderingFont* font = CHostServices::GetFont(kTextFont))
    font->PaintText(open ? kOpenedGlyph : kClosedGlyph,
                    x + CRenderEngine::GenericDialogFoldTriangleLeftOffset,
                    y + RowHeight / 2 - font->GetLineHeight() / 2, colour, 1.f);
  // The triangle's room is added even when no font was found, so the type picture keeps its place.
  x += WidthOf(_upTex) / 2;
  const InterfaceTexture* type = TypeTexture(controller);
  DrawAt(type, x, y, opaque);
  x += WidthOf(type);
  return true;
}

// The tests run in order of priority. The drop target's highlight beats the rest, and a selected
// row keeps the colour passed in. After that a placement awaiting its paint stands out, and the
// first placement of a channel is lighter than the ones after it.
void CFaceListCtrl::GetTextColor(void* item, RGBAi& colour, bool) {
  if (item && item == _shapeDropTarget) {
    colour = CInterfaceDrawEngine::colorHighlight;
    return;
  }
  const auto* info = As<CBlendshapeInfoBlendshape>(item);
  if (!info || IsSelected(item)) return;
  if (info->MustPaintPickAreaToUnlock())
    colour = CInterfaceDrawEngine::colorChannelX;
  else if (info->IsFirstOnThisChannel() && item != GetDropTarget())
    colour = CInterfaceDrawEngine::colorLight;
}

void CFaceListCtrl::DrawItem(QRectangle&, void*, RGBAi const&) {}

void CFaceListCtrl::ActivateData(void*) {
  CRenameDialog::UpdateSelection(CRenameDialog::LastClickedBlendshapeControllers);
}

// The controller may be so new that it has no row yet, so the request is only noted here;
// OnRefresh opens the name editor once the row exists.
void CFaceListCtrl::StartRename(CBlendshapeController* controller) {
  _pendingRename = controller;
  _rebuild = true;
  Invalidate();
}

// ---- Drag and drop, wheel, menu ----

void CFaceListCtrl::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  const CDragContentManager* drag = CDragContentManager::GetOrNot();
  // A pressed item means the drag started in this list, and an empty payload means there is no
  // drag at all; the base handles both.
  if (GetPressedItem() || !drag || drag->payload.empty()) {
    CListController::OnMouseMove(flags, point, part);
    return;
  }
  // A drag that began elsewhere: the row under the pointer is the drop target when it accepts.
  QPoint local = point;
  // Only the copy is converted, because GetDragDestElement below takes the point as it was
  // received.
  ScreenToControl(local);
  const int h = GetItemHeight();
  const QRectangle draw = GetDrawRect();
  // Within half a row of the top or bottom edge, each mouse move scrolls by one row. With rows of
  // 20 in a height of 200, y from 0 to 9 scrolls up and y from 191 to 200 scrolls down.
  if (local.y() >= 0 && local.y() < h / 2)
    SetScrollPos(0, GetScrollPos(0) - 1);
  else if (local.y() <= draw.Height() && local.y() > draw.Height() - h / 2)
    SetScrollPos(0, GetScrollPos(0) + 1);
  void* target = GetDragDestElement(point);
  void* accepted = CanDrop(target) ? target : nullptr;
  // Repaints only when the highlighted row changes, not on each mouse move.
  if (accepted != _shapeDropTarget) {
    _shapeDropTarget = accepted;
    Invalidate();
  }
}

void CFaceListCtrl::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  const CDragContentManager* drag = CDragContentManager::GetOrNot();
  if (!GetPressedItem() && drag && !drag->payload.empty()) {
    void* target = GetDragDestElement(point);
    // Tested again at the release point instead of reusing the highlighted target. Success proves
    // that the payload is a single CBlendshape and the target a placement, so the casts below
    // hold.
    if (CanDrop(target)) {
      auto* shape = static_cast<CBlendshape*>(drag->payload.front());
      Run(CActionAssignShape::ActionInfo, CParamList(2, new CParameterDirect<CBlendshape*>(shape),
                                                     new CParameterDirect<CBlendshapeInfoBlendshape*>(
                                                         As<CBlendshapeInfoBlendshape>(target))));
    }
  }
  // Cleared whether or not the drop was accepted, so no highlight outlives the drag.
  _shapeDropTarget = nullptr;
  CListController::OnLButtonUp(flags, point, part);
  CRenameDialog::UpdateSelection(CRenameDialog::LastClickedBlendshapeControllers);
  Invalidate();
}

void CFaceListCtrl::OnDragAndDropMouseExitControl() {
  _shapeDropTarget = nullptr;
  Invalidate();
  CListController::OnDragAndDropMouseExitControl();
}

// Starts from the full menu and blanks what does not apply. Entries are overwritten with kLeftOut
// instead of erased, so the fixed positions below stay valid until the single insertion.
std::vector<unsigned> CFaceListCtrl::BuildMenuEntries(void* item) const {
  std::vector<unsigned> entries = {MenuSelectAll, MenuRename,        MenuRenameTool,
                                   MenuDelete,    MenuUnassignShape, MenuUnassignJoint,
                                   kSeparator,    MenuExpandAll,     MenuCollapseAll};
  // Positions in the vector above; reordering or adding entries there means changing these numbers
  // too.
  enum : size_t {
    kRename = 1,
    kRenameTool = 2,
    kDelete = 3,
    kUnassignShape = 4,
    kUnassignJoint = 5,
    kSep = 6
  };
  bool renamable = false, deletable = false, blocked = false;
  // The menu depends on the whole selection, not just the clicked row. A placement counts as
  // deletable whatever CanDelete says, while another object that cannot be deleted blocks the
  // command: a placement selected with such a controller leaves canDelete false.
  for (const CDataObject* object : SelectedObjectsOf(GetScene())) {
    if (object->IsKindOf(CBlendshapeController::ClassReg())) renamable = true;
    const bool placement = object->IsKindOf(CBlendshapeInfoBlendshape::ClassReg());
    if (placement || object->CanDelete()) deletable = true;
    if (!placement && !object->CanDelete()) blocked = true;
  }
  const bool canDelete = deletable && !blocked;
  if (!renamable) {
    entries[kRename] = entries[kRenameTool] = kLeftOut;
    // The separator goes only when the editing entries above it have nothing to offer, so a
    // selection that can be deleted keeps it.
    if (!canDelete) entries[kSep] = kLeftOut;
  }
  if (const auto* face = As<CBlendshapeFaceController>(item)) {
    // Delete, unassign shape and unassign joint run one and the same command, so a row shows at
    // most one of them: delete for a face controller, unassign shape for a placement, unassign
    // joint for the remaining rows.
    if (!canDelete) entries[kDelete] = kLeftOut;
    entries[kUnassignShape] = entries[kUnassignJoint] = kLeftOut;
    std::vector<unsigned> buttons;
    for (unsigned b = 0; b < 3; ++b) {
      // The button in use gets an id from the MenuLeftCurrent range. With a click of 1 the ids are
      // MenuLeft, MenuLeftCurrent + 1 and MenuLeft + 2, before the icon flag.
      const unsigned id = face->GetClick() == b ? MenuLeftCurrent + b : MenuLeft + b;
      buttons.push_back(id | CContextMenu::FlagIcon);
    }
    buttons.push_back(kSeparator);
    // Inserted last, since it shifts the positions that follow. The result is separator, three
    // buttons, separator, expand, collapse.
    entries.insert(entries.begin() + kSep + 1, buttons.begin(), buttons.end());
  } else if (As<CBlendshapeInfoBlendshape>(item)) {
    entries[kDelete] = entries[kUnassignJoint] = kLeftOut;
    if (!canDelete) entries[kUnassignShape] = kLeftOut;
  } else {
    entries[kDelete] = entries[kUnassignShape] = kLeftOut;
    if (!canDelete) entries[kUnassignJoint] = kLeftOut;
  }
  return entries;
}

void CFaceListCtrl::OnRightClickMenu(QPoint point, unsigned part) {
  const unsigned row = RowOfPart(part);
  if (row == NoRow) return;
  std::vector<unsigned> entries = BuildMenuEntries(GetEntries()[row].item);
  // The menu receives a bare pointer without a length, so a zero marks the end.
  entries.push_back(0);
  auto* menu = new CContextMenuFaceList(this, entries.data());
  menu->SetOwner(GetOwner());
  menu->Open(point, nullptr);
}

void CFaceListCtrl::OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) {
  if (id == kSeparator || id == 0xFFFFFFFFu) return;
  // The ids were built with flag bits such as FlagIcon; these must be masked off or the button
  // entries would match no case.
  const unsigned plain = id & CContextMenu::IdMask;
  switch (plain) {
    case MenuDelete:
    case MenuUnassignShape:
    case MenuUnassignJoint:
      // Runs without parameters, so the clicked row is not named to the command; BuildMenuEntries
      // likewise judged deletion by the selection.
      Run(CActionDelete::ActionInfo, CParamList());
      break;
    case MenuLeft:
    case MenuLeft + 1:
    case MenuLeft + 2:
      // The command is given the menu id itself, not a button number from 0 to 2, so the ids of
      // these entries are part of what it receives.
      if (CCharacter* character = GetCharacter())
        Run(CActionChooseDirection::ActionInfo,
            CParamList(
                2, new CParameterDirect<CObject3DHiddenInTree*>(character->GetBlendshapeControllersDummy()),
                new CParameterDirect<unsigned>(plain)));
      break;
    default:
      break;
  }
  // The base sees the id after the switch and without flags, which lets it handle the entries that
  // have no case here.
  CListController::OnContextMenuClicked(context, index, plain, userData);
  if (plain == MenuRenameTool)
    CRenameDialog::UpdateSelection(CRenameDialog::LastClickedBlendshapeControllers);
}

// ---- Refresh ----

void CFaceListCtrl::RequestRebuild() {
  _rebuild = true;
  Invalidate();
}

void CFaceListCtrl::OnValueChanged(const CDataObject* object, const CAtom& name) {
  // May come from the command thread: the rebuild waits for the next refresh.
  if (name == CDataObject::__Name) {
    // A name alters no row or button, so the text is refreshed without the full rebuild, and
    // without checking which character the object belongs to.
    SetContentDirty();
    Invalidate();
    return;
  }
  const CCharacter* character = GetCharacter();
  // Drops changes from objects outside the current character, which the registrations also
  // deliver.
  if (!object || !character || !character->IsAncestor(object)) return;
  _rebuild = true;
  Invalidate();
}

void CFaceListCtrl::OnRefValueChanged(const CDataObject*, const CAtom& name) {
  if (name == CCharacter::__Controllers) {
    _rebuild = true;
    Invalidate();
  }
}

void CFaceListCtrl::OnHierarchyModified(CDataObject* object, CDataObject*) {
  // An object without a parent has left the tree. Its rows go at once, because waiting for the
  // next refresh would leave rows pointing at it.
  if (object && !object->GetParent()) DropItemRows(object);
  _shapeDropTarget = nullptr;
  _rebuild = true;
  Invalidate();
}

void CFaceListCtrl::OnObjectRemoved(CDataObject* object) {
  // Rows hold plain pointers, so the object's rows, the drop target and a rename waiting for it
  // must be forgotten here, before something reads them again.
  DropItemRows(object);
  _shapeDropTarget = nullptr;
  if (_pendingRename == object) _pendingRename = nullptr;
  _rebuild = true;
  InvalidateSelectionCache();
}

void CFaceListCtrl::OnProxyTargetChanged(const CRefProxyBase* proxy) {
  CListController::OnProxyTargetChanged(proxy);
  // The rows belong to the previous character; they are emptied immediately instead of being kept
  // until the refresh.
  ClearEntries();
  _shapeDropTarget = nullptr;
  _pendingRename = nullptr;
  _rebuild = true;
  InvalidateSelectionCache();
  Invalidate();
}

void CFaceListCtrl::OnSelectionChanged() {
  CListController::OnSelectionChanged();
  _rebuild = true;
}

void CFaceListCtrl::OnRefresh() {
  bool rebuilt = false;
  if (_rebuild) {
    // Lowered before the work begins, so a request made during the rebuild stays set for the
    // following refresh.
    _rebuild = false;
    rebuilt = true;
    // Must come before the rows are filled, as ListedControllers looks up the selected index in
    // the combo's mesh list.
    if (_combo) _combo->RefreshValue();
    SetContentDirty();
  }
  CListController::OnRefresh();
  // RowOf gives an index past the end for a row that does not exist. In that case the rename stays
  // pending and is tried at the next refresh.
  if (_pendingRename && RowOf(_pendingRename) < GetEntries().size()) {
    void* item = _pendingRename;
    _pendingRename = nullptr;
    SetRenameItem(item);
    // A second pass lets the base act on the rename item that was set after the first one.
    CListController::OnRefresh();
  }
  // Buttons are child controls tied to row positions, so they are remade after a rebuild, a change
  // in the number of rows (such as folding) or a scroll.
  if (rebuilt || GetEntries().size() != _shownRows || GetScrollPos(0) != _shownScroll) UpdateButtons();
}

void CFaceListCtrl::OnResize() {
  CListController::OnResize();
  // Button positions are measured from the right edge, which has just moved.
  UpdateButtons();
}

void CFaceListCtrl::Paint() {
  LoadTextures();
  // The first paint can come before a refresh; filling the empty list here avoids showing a blank
  // frame.
  if (IsContentDirty() && GetEntries().empty()) UpdateContent();
  CListController::Paint();
}

void CFaceListCtrl::OnDestroy() {
  // The buttons go before the base tears down the list, while the pointers in _buttons are still
  // good.
  DestroyButtons();
  CListController::OnDestroy();
}

void CFaceListCtrl::DestroyButtons() {
  for (CFaceListButton* button : _buttons) button->DestroyWindow();
  _buttons.clear();
}

// Discards the old buttons and makes new ones for the visible rows only. The row count and scroll
// position are recorded first, as the values OnRefresh compares against to decide whether this
// must run again.
void CFaceListCtrl::UpdateButtons() {
  DestroyButtons();
  const std::vector<Entry>& entries = GetEntries();
  _shownRows = static_cast<unsigned>(entries.size());
  _shownScroll = GetScrollPos(0);
  const QRectangle draw = GetDrawRect();
  const int h = GetItemHeight();
  const int size = h - 2;
  const int right = draw.right - 2;
  int leftmost = NoFadeLimit;
  for (unsigned row = static_cast<unsigned>(std::max(_shownScroll, 0)); row < entries.size(); ++row) {
    // One pixel is left free above and below the button. With rows of 20 and a scroll of 3, row 5
    // gives y = 41, and a button of size 18 covers 41 to 58 within the row's 40 to 59.
    const int y = (static_cast<int>(row) - _shownScroll) * h + 1;
    if (y > draw.bottom) break;
    void* item = entries[row].item;
    std::vector<std::pair<CFaceListButton*, int>> made;
    if (auto* face = As<CBlendshapeFaceController>(item)) {
      made.emplace_back(new CFaceListPositionButton(this, face), right - size);
    } else if (auto* info = As<CBlendshapeInfoBlendshape>(item)) {
      const CBlendshapeChannel* channel = info->GetBlendshapeChannel();
      // Only the first placement of a channel under a face controller carries buttons, so a
      // channel does not offer the same commands on several rows.
      if (!As<CBlendshapeFaceController>(info->GetBlendshapeController()) || !channel ||
          !info->IsFirstOnThisChannel())
        continue;
      // The plus appears once per direction, on its first channel, and takes the rightmost slot.
      // With right = 200 and size = 18 it sits at 182 and the slash at 163, one pixel apart; a
      // slash alone takes 182.
      const bool plus = channel->IsFirstChannelInTheSameDirection();
      const int slashX = plus ? right - 2 * size - 1 : right - size;
      made.emplace_back(new CFaceListSlashButton(this, info), slashX);
      if (plus) made.emplace_back(new CFaceListPlusButton(this, info), right - size);
    }
    for (const auto& [button, x] : made) {
      button->MoveWindow(x, y);
      button->ResizeWindow(size, size);
      _buttons.push_back(button);
      leftmost = std::min(leftmost, x);
    }
  }
  // Row contents fade out two pixels before the leftmost button, so a button at 163 gives a limit
  // of 161. With no button made, the limit is switched off.
  SetFadeLimit(leftmost == NoFadeLimit ? NoFadeLimit : leftmost - 2);
  Invalidate();
}

// ---- The context menu ----

CContextMenuFaceList::CContextMenuFaceList(CFaceListCtrl* list, const unsigned* entries)
    : CContextMenu(new CContextMenuCallback<CFaceListCtrl>(list), entries, 0, 0, 0, 0) {}
