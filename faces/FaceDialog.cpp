/*
 * Builds the Face window: a set of command buttons, a combo that picks a blendshape mesh with a
 * picture beside it, and the controller list. The combo works out its entries from the current
 * character at each refresh, while the chosen index lives in a class-wide atomic. Changes to the
 * character or its meshes reset that index to 0 and request a refresh. The picture and the add and
 * load commands reach the combo through static pointers, which the window's constructor sets and
 * the combo's destructor clears.
 */
#include "faces/FaceDialog.h"

#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "faces/BlendshapeEditActions.h"
#include "faces/FaceListCtrl.h"
#include "faces/FaceSetUpActions.h"
#include "mesh/Mesh.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/buttons/UnavailableBehavior.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

namespace {

// One button of the window. The text number gives the control its localized name, and the strings
// are literals that the constructor turns into QStrings.
struct ButtonEntry {
  unsigned text;
  const char* image;
  const char* aux;
  // The registered name of the command (of the tool, for the zone brush).
  const char* command;
};

// Rows are found by position: the constructor compares the index with DeleteButton and
// ZonePainterButton, and CommandOf indexes the table directly. Moving a row means moving its
// constant too, and a missing row would leave null strings at the end.
constexpr ButtonEntry kButtons[CFaceDialog::ButtonCount] = {
    {266, "Base_BShape.png", "Aux_Common_Create.png", "SetMeshAsFaceShape"},
    {263, "Base_BS_All_Ctrllers.png", "Aux_Common_Sym.png", "MirrorFaceController"},
    {248, "Base_BShape_Face_Ctrller.png", "Aux_Common_Create.png", "AddBlendshapeFaceController"},
    {247, "Base_BShape_Ctrller.png", "Aux_Common_Create.png", "AddBlendshapeSimpleController"},
    {253, "Base_BS_All_Ctrllers.png", "Aux_Common_Delete.png", "Delete"},
    {591, "Base_BShape.png", "Aux_Painter.png", "PaintBlendshapesZones"},
    {261, "Base_BS_All_Ctrllers.png", "Aux_BS_SetUp_Load.png", "LoadBlendshapeSetUp"},
    {265, "Base_BS_All_Ctrllers.png", "Aux_BS_SetUp_Save.png", "SaveBlendshapeSetUp"},
};

}  // namespace

// ---- Meshes ----

std::vector<CMesh*> facewindow::BlendshapeMeshes(const CCharacter* character) {
  // The order of the result matters, because the combo's selection is an index into it. remove_if
  // keeps the remaining meshes in the order they were gathered, and a null character gives an
  // empty list.
  std::vector<CMesh*> meshes;
  if (!character) return meshes;
  character->GetChildrenOfKindRec(meshes);
  meshes.erase(
      std::remove_if(meshes.begin(), meshes.end(),
                     [](const CMesh* mesh) { return mesh->GetBlendshapeTargetArray().GetCount() == 0; }),
      meshes.end());
  return meshes;
}

// ---- The mesh combo ----

std::atomic<int> CRenderComboBlendshapeMesh::_sSelection{0};
const char* const CRenderComboBlendshapeMesh::AllEntryText = "All";
const char* const CRenderComboBlendshapeMesh::NoMeshEntryText = "Blendshape mesh";

// The proxy has to exist before RefreshValue runs, since that is where the refresh gets its
// character. Without a dialog manager the proxy follows nothing and the combo starts empty.
CRenderComboBlendshapeMesh::CRenderComboBlendshapeMesh(CRenderControl* parent)
    : CRenderComboText(parent, CLocalString(NameText)) {
  CDialogManager* manager = CDialogManager::GetOrNot();
  _characterProxy = std::make_unique<CRefProxy<CReference<CDataObject>>>(
      this, manager ? manager->GetCurrentCharacterReference() : nullptr);
  // Registered for the member in general and not for one mesh, so a mesh that gains its first
  // target is noticed although the combo does not list it yet.
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CMesh::__BlendshapeTargetArray, this, nullptr);
  RefreshValue();
}

// Each static pointer is cleared only if it still names this combo; if another window has already
// stored its own combo there, that one must stay.
CRenderComboBlendshapeMesh::~CRenderComboBlendshapeMesh() {
  // The class-wide pointers follow this combo only while it lives.
  if (CRenderComboBlendshapeMeshImage::_comboBlendshapeMesh == this)
    CRenderComboBlendshapeMeshImage::_comboBlendshapeMesh = nullptr;
  if (CActionAddBlendshapeFaceController::_comboBlendshapeMesh == this)
    CActionAddBlendshapeFaceController::_comboBlendshapeMesh = nullptr;
  if (CActionAddBlendshapeSimpleController::_comboBlendshapeMesh == this)
    CActionAddBlendshapeSimpleController::_comboBlendshapeMesh = nullptr;
  if (CActionLoadBlendshapeSetUp::_comboBlendshapeMesh == this)
    CActionLoadBlendshapeSetUp::_comboBlendshapeMesh = nullptr;
  // The arguments repeat those of the registration in the constructor, so the two calls have to
  // change together.
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CMesh::__BlendshapeTargetArray, this, nullptr);
  // The references and the proxy report back to this object, so they are released here, before the
  // destruction of its members begins.
  _meshRefs.clear();
  _characterProxy.reset();
}

void CRenderComboBlendshapeMesh::RefreshValue() {
  // A missing proxy, a null target and an object that is not a character all end as null, which
  // gives an empty mesh list.
  const auto* character = dynamic_cast<const CCharacter*>(_characterProxy ? _characterProxy->Get() : nullptr);
  std::vector<CMesh*> meshes = facewindow::BlendshapeMeshes(character);
  const int selection = _sSelection.load();
  // Read in every frame (the selected mesh is asked for while drawing): the same meshes, names and
  // selection leave the window's cached picture alone.
  QStringList names;
  for (const CMesh* mesh : meshes) names.push_back(mesh->GetName().GetName());
  // Comparing the mesh pointers alone is not enough: a reference that no longer points at its
  // recorded mesh forces a rebuild even when both lists hold the same addresses.
  bool followed = _meshRefs.size() == _meshes.size();
  for (size_t i = 0; followed && i < _meshes.size(); ++i)
    followed = _meshRefs[i] && _meshRefs[i]->Get() == _meshes[i];
  if (followed && meshes == _meshes && names == _meshNames && selection == GetSel()) return;
  _meshes = std::move(meshes);
  _meshNames = std::move(names);
  _meshRefs.clear();
  for (CMesh* mesh : _meshes) {
    // Each reference is created with this combo as its owner, which is how OnRefDeleted can match
    // a deleted mesh to an entry.
    _meshRefs.push_back(std::make_unique<CReference<CDataObject>>(this));
    *_meshRefs.back() = mesh;
  }
  StoreSel(selection);
  Invalidate();
}

void CRenderComboBlendshapeMesh::WriteValue() {
  // The shared index is stored before the list is asked to rebuild, so a rebuild that asks for the
  // selected mesh gets the new choice.
  _sSelection = GetSel();
  // The list is looked up by name among the siblings. Without a parent or a matching child the
  // cast gives null, and only the selection is stored.
  if (auto* list = dynamic_cast<CFaceListCtrl*>(
          GetParent() ? GetParent()->GetChild(CLocalString(CFaceListCtrl::NameText)) : nullptr))
    list->RequestRebuild();
}

int CRenderComboBlendshapeMesh::GetCount() {
  const int n = static_cast<int>(_meshes.size());
  // The "All" entry is added only when there is a choice: no mesh gives 0 entries, one gives 1,
  // and two give 3.
  return n > 1 ? n + 1 : n;
}

void CRenderComboBlendshapeMesh::GetString(unsigned index, QString& text) const {
  // Indices below the mesh count are meshes. With two meshes, index 2 falls through to "All"; with
  // none, index 0 gives the placeholder.
  if (index < _meshes.size())
    text = _meshes[index]->GetName().GetName();
  else
    text = QString::fromLatin1(index != 0 && !_meshes.empty() ? AllEntryText : NoMeshEntryText);
}

void CRenderComboBlendshapeMesh::Paint() {
  CRenderComboText::Paint();
  // The base paints the selected entry: an empty list shows the placeholder of entry 0 even without
  // a selection.
  if (_meshes.empty() && GetSel() < 0) PaintItem(ItemRect(), GetLocalRect(), 0, ItemColor());
}

CMesh* CRenderComboBlendshapeMesh::GetSelectedMesh() {
  // Refreshing first keeps the index from being applied to an outdated mesh list.
  RefreshValue();
  const int selection = _sSelection.load();
  // With three meshes, index 3 is "All" and gives null, as does an index left over from a longer
  // list. The sign is tested before the cast, which would turn a negative value into a huge one.
  return selection >= 0 && static_cast<size_t>(selection) < _meshes.size() ? _meshes[selection] : nullptr;
}

void CRenderComboBlendshapeMesh::OnProxyTargetChanged(const CRefProxyBase*) {
  // An index chosen for one character means nothing for the next. It is reset before the refresh
  // is requested, so the refresh reads 0.
  _sSelection = 0;
  RequestRefreshFromAnyThread();
}

void CRenderComboBlendshapeMesh::OnRefDeleted(CReferenceBase* reference, CDataObject*) {
  // Deletions of objects that no entry refers to are ignored. One match is enough, since the
  // refresh rebuilds the whole list.
  for (auto& ref : _meshRefs)
    if (ref.get() == reference) {
      _sSelection = 0;
      RequestRefreshFromAnyThread();
      return;
    }
}

void CRenderComboBlendshapeMesh::OnValueChanged(const CDataObject*, const CAtom& name) {
  if (name != CMesh::__BlendshapeTargetArray) return;
  // A mesh gaining its first target or losing its last one enters or leaves the list and shifts
  // the indices after it. The changed object is not examined, so a change on any mesh resets the
  // choice.
  _sSelection = 0;
  RequestRefreshFromAnyThread();
}

// ---- The picture beside the combo ----

CRenderComboBlendshapeMesh* CRenderComboBlendshapeMeshImage::_comboBlendshapeMesh = nullptr;

CRenderComboBlendshapeMeshImage::CRenderComboBlendshapeMeshImage(CRenderControl* parent)
    : CRenderStaticImage(parent, CLocalString(NameText), QStringLiteral("BShape_Mesh_Pilot.png")) {}

RGBAi CRenderComboBlendshapeMeshImage::TintOf(bool hasMeshes) {
  return hasMeshes ? CInterfaceDrawEngine::colorText : CInterfaceDrawEngine::colorTextDim;
}

void CRenderComboBlendshapeMeshImage::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle draw = GetDrawRect();
  // The background comes first, so a missing texture still leaves a clean box.
  engine->DrawRect(draw, CInterfaceDrawEngine::colorBackTop);
  CInterfaceDrawEngine* draws = CInterfaceDrawEngine::GetOrNot();
  const InterfaceTexture* texture =
      draws ? draws->GetInterfaceTextureResizeKeepRatio(QStringLiteral("BShape_Mesh_Pilot.png"), draw.Width(),
                                                        draw.Height())
            : nullptr;
  // Dimmed both without a combo and with an empty one.
  const bool hasMeshes = _comboBlendshapeMesh && !_comboBlendshapeMesh->GetMeshes().empty();
  if (texture)
    controlpaint::DrawTextureTinted(texture, controlpaint::CenteredIn(draw, texture->width, texture->height),
                                    TintOf(hasMeshes));
  // The tint would otherwise carry over into whatever is drawn next.
  engine->SetColor(CRenderEngine::_colorReset);
}

// ---- The zone brush's button ----

CInteractiveButtonBehaviorPaintBlendshapesZones::CInteractiveButtonBehaviorPaintBlendshapesZones(
    CRenderControl* button)
    : CInteractiveButtonBehaviorPaint(button, CActionPaintBlendshapesZones::ActionInfo) {}

bool CInteractiveButtonBehaviorPaintBlendshapesZones::CanActivate() {
  return CActionPaintBlendshapesZones::CanActivate();
}

// ---- The window ----

CDialogReg<CFaceDialog> CFaceDialog::DialogReg(nullptr, 0);

QString CFaceDialog::CommandOf(int button) {
  // Any index outside the table gives a null string instead of reading past its ends.
  if (button < 0 || button >= ButtonCount) return QString();
  return QString::fromLatin1(kButtons[button].command);
}

CFaceDialog::CFaceDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  for (int b = 0; b < ButtonCount; ++b) {
    const ButtonEntry& entry = kButtons[b];
    const CLocalString name(entry.text);
    const QString image = QString::fromLatin1(entry.image);
    const QString aux = QString::fromLatin1(entry.aux);
    CRenderButtonStampBox* button = b == DeleteButton
                                        ? new CRenderButtonStampBoxRedAux(this, name, image, aux)
                                        : new CRenderButtonStampBox(this, name, image, aux);
    _buttons[b] = button;
    const CAtom command(QString::fromLatin1(entry.command));
    const CUserActionInfoBase* action = CUserActionManager::GetActionInfoBase(&command);
    // The zone brush is tested before the lookup result, because it is a tool with its own
    // behavior and must not be marked unavailable when no action has its name. For the other
    // buttons, a command that is not registered gets the unavailable behavior.
    if (b == ZonePainterButton)
      button->SetBehavior(new CInteractiveButtonBehaviorPaintBlendshapesZones(button));
    else if (!action)
      button->SetBehavior(new CUnavailableBehavior(button));
    else
      button->SetActionInfo(action);
  }
  // The combo is made first because the list takes it as an argument, and the static pointers
  // below need it as well.
  _combo = new CRenderComboBlendshapeMesh(this);
  _image = new CRenderComboBlendshapeMeshImage(this);
  _list = new CFaceListCtrl(this, _combo);
  // The size bar is given the list's name, not its pointer, so the two are tied by
  // CFaceListCtrl::NameText.
  new CRenderSizeBar(this, CLocalString(SizeBarText), CLocalString(CFaceListCtrl::NameText));
  CRenderComboBlendshapeMeshImage::_comboBlendshapeMesh = _combo;
  CActionAddBlendshapeFaceController::_comboBlendshapeMesh = _combo;
  CActionAddBlendshapeSimpleController::_comboBlendshapeMesh = _combo;
  CActionLoadBlendshapeSetUp::_comboBlendshapeMesh = _combo;
  ModifyDialogStyle(DialogHelpButton, 0);
}

CFaceDialog::~CFaceDialog() = default;

QString CFaceDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/face-window");
}
