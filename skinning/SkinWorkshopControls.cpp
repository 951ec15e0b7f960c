/*
 * These controls let the user edit skin weights and show the state of the skin. They look up the
 * scene and character again on each call, so a change of either needs no notification here. Weight
 * changes go out as user actions: a typed value runs one action, while a ramp drag opens a mouse
 * action on the press, feeds it on each notch and closes it on the release. The ramp's refresh
 * decides beforehand whether a press is accepted at all. The buttons change nothing in the skin;
 * they answer questions about colour, pushed state and second image.
 */
#include "skinning/SkinWorkshopControls.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "skinning/SkinSwitchCommands.h"
#include "skinning/WeightCommands.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/edits/RenderObjectMemberEditData.h"
#include "ui/lists/RowPaint.h"

#include <cmath>
#include <cstdlib>

namespace {

// The red of warnings on aux icons.
const RGBAi kRed{244, 67, 54, 255};
// The grey of a second image that does not apply.
const RGBAi kGrey{55, 55, 54, 255};
// The interface font of the ramp's text and step edit.
constexpr int kInterfaceFont = 3;
// Edit flags of the step edit: light style, and it closes itself once validated or left.
constexpr unsigned kStepEditFlags = 26;

// Null when there is no dialog manager, no current scene, or a current scene of another type; the
// cast covers the last two.
CScene* CurrentScene() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CScene*>(dialogs->GetCurrentScene()) : nullptr;
}

CCharacter* CurrentCharacter() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CCharacter*>(dialogs->GetCurrentCharacter()) : nullptr;
}

// False without a character, so callers then fall back to the rules of the smooth layer.
bool InStartMode() {
  const CCharacter* character = CurrentCharacter();
  return character && character->IsStartMode();
}

// A selection is a child of the object it selects, so the joint is the selection's parent. Null
// when the last selection belongs to something else, such as a mesh.
CJoint* LastSelectedJoint(CScene* scene) {
  CSelectionManager* manager = scene ? CSelectionManager::Get(scene) : nullptr;
  CSelection* last = manager ? manager->GetLastSelection() : nullptr;
  return last ? dynamic_cast<CJoint*>(last->GetParent()) : nullptr;
}

// Gives a pointer into the info's own table, so use it at once and don't keep it. An index past
// the end gives null, which lets an edit whose row has gone show nothing instead of reading out of
// range.
const CSkinWorkshopInfo::JointRow* RowOf(unsigned row) {
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(CurrentScene());
  if (!info || row >= info->GetWeightTable().size()) return nullptr;
  return &info->GetWeightTable()[row];
}

// The first selection child of `mesh`, when it selects vertices.
bool HasVertexSelection(const CMesh* mesh) {
  for (CDataObject* child : mesh->GetChildren()) {
    if (!child->IsKindOf(CSelection::ClassReg())) continue;
    const auto* selection = static_cast<const CSelection*>(child);
    // Returns on the first selection child whatever it targets; later selection children are not
    // looked at.
    return selection->GetTargetMember() == mesh->GetMemberData(CMesh::__VertexArray);
  }
  return false;
}

}  // namespace

// ---- Row weight edit ----

CRenderWeightEdit::CRenderWeightEdit(CRenderControl* parent, unsigned row)
    : CRenderValueEditBase(parent, CLocalString(NameText), CHostServices::GetFont(kInterfaceFont), 0),
      _row(row) {
  ModifyStyle(StyleRightAligned, 0);
  SetTextColorOverride(RGBAi{255, 255, 0, 255});
  RefreshValue();
}

int CRenderWeightEdit::GetRightTextOffset() {
  // A text ending in 2 gets a smaller gap on the right than the others. The result is truncated:
  // at a scale of 2 the gaps are 3 and 4, at a scale of 1 they are 1 and 2.
  const float factor = GetText().endsWith(QLatin1Char('2')) ? 1.5f : 2.f;
  return static_cast<int>(factor * CRenderEngine::DisplaySizesScale);
}

int CRenderWeightEdit::ReadValue(float* out) const {
  const CSkinWorkshopInfo::JointRow* row = RowOf(_row);
  // A negative minimum marks a row with no weight to show. The small tolerance keeps a 0 with
  // rounding noise, such as -0.000001, as a real weight.
  if (!row || row->minWeight < -0.00001f) return ValueNone;
  // A caller may pass null to learn only whether there is a value; the colour below is updated
  // either way.
  if (out) *out = row->lastWeight;
  const bool zero = std::fabs(row->lastWeight) < 0.00001f;
  // The colour depends on the value just read, so it is set here despite the const method. That
  // keeps the text and its colour in step without a separate update.
  const_cast<CRenderWeightEdit*>(this)->SetTextColorOverride(zero ? kRed : RGBAi{255, 255, 0, 255});
  return ValueEditable;
}

void CRenderWeightEdit::WriteValue(const float& value) {
  // The row is looked up again at write time, since the table may have changed since the text was
  // shown. No row or no joint drops the value silently.
  const CSkinWorkshopInfo::JointRow* row = RowOf(_row);
  CJoint* joint = row ? row->joint : nullptr;
  if (!joint) return;
  // The rigid layer gives each vertex one joint: only 0 and 1 mean anything there.
  if (InStartMode() && value != 0.f && value != 1.f) return;
  CUserActionManager* actions = CUserActionManager::Get();
  // The tolerance sends 0.999995 to the attach action, while 0.999 goes to the set action. A 0
  // takes the second branch in both layers.
  if (std::fabs(value - 1.f) < 0.00001f)
    actions->ExecuteAction(CActionAttachVertices::ActionInfo,
                           CParamList(1, new CParameterDirect<CJoint*>(joint)), nullptr);
  else
    actions->ExecuteAction(
        CActionSetWeight::ActionInfo,
        CParamList(2, new CParameterDirect<CJoint*>(joint), new CParameterDirect<float>(value)), nullptr);
}

// ---- Weight ramp ----

bool CRenderSpinnerWeightZone::_Dragging = false;

CRenderSpinnerWeightZone::CRenderSpinnerWeightZone(CRenderControl* parent)
    : CRenderButtonBitmap(parent, CLocalString(NameText), QStringLiteral("Atelier_Flooder.png"),
                          QStringLiteral("Atelier_Flooder_Act.png"),
                          QStringLiteral("Atelier_Flooder_Focus.png"), QString()) {
  // The reference is owned by this control, which is how a changed step reaches OnRefValueChanged
  // and repaints the ramp.
  _preferences = CSkinWorkshopPreferences::Find();
  _disabledImage =
      controlpaint::LoadImage(QStringLiteral("Atelier_Flooder_Disabled.png"), CRenderEngine::ResourcesScale);
}

CRenderSpinnerWeightZone::~CRenderSpinnerWeightZone() {
  // Only the ramp that is being dragged may clear the shared flag. Without this, destroying it in
  // mid-drag would leave IsDragging true and the weight list would go on keeping its rows.
  if (_dragging) _Dragging = false;
}

float CRenderSpinnerWeightZone::CurrentStep() {
  // The rigid layer has only whole weights, so a notch there must be a full 1. Without settings
  // the step is 0.1.
  if (InStartMode()) return 1.f;
  const CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  return preferences ? preferences->GetSpinnerStep() : 0.1f;
}

QString CRenderSpinnerWeightZone::StepText(float step) {
  if (std::fabs(step) < 0.00001f) return QStringLiteral("0. ");
  if (std::fabs(step - 1.f) < 0.00001f) return QStringLiteral("1. ");
  QString text = QString::number(static_cast<double>(step), 'f', 3);
  // A step just under 1 can round up to "1.000", which would lose its leading digit and read
  // ".00". It is shown as ".99" instead. Ordinary steps keep three characters from the point on:
  // 0.25 becomes "0.250" and then ".25".
  if (text.startsWith(QLatin1Char('1'))) text = QStringLiteral("0.999");
  return text.mid(1, 3);
}

bool CRenderSpinnerWeightZone::Accumulate(int dy, float step, int& accumulator, float& increment) {
  accumulator += dy;
  if (std::abs(accumulator) < 10) return false;
  // The division truncates toward zero and the rest is dropped. With a step of 0.1, moves of -4
  // and -8 pixels sum to -12, which adds 0.1 and discards 2 pixels; a single move of -25 adds 0.2.
  increment -= static_cast<float>(accumulator / 10) * step;
  accumulator = 0;
  return true;
}

void CRenderSpinnerWeightZone::OnRefresh() {
  CRenderButtonBitmap::OnRefresh();
  CScene* scene = CurrentScene();
  const CCharacter* character = CurrentCharacter();
  CJoint* last = LastSelectedJoint(scene);
  // A character must be in the same transform mode that the mirror button tests for. Having no
  // character does not block the ramp.
  bool active = last && (!character || character->GetCurrentTransformMode(false) == 5);
  if (active) {
    CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(scene);
    // Both outcomes yield a temporary whose life the reference extends, so the empty vector can
    // stand in when there is no info.
    const std::vector<uint8_t>& states = info ? info->GetLockedStateArray() : std::vector<uint8_t>();
    unsigned free = 0;
    if (info) {
      const auto& table = info->GetWeightTable();
      for (size_t r = 0; r < states.size(); ++r) {
        // The last selected joint counts even when locked. If it is locked and one other row is
        // free, the count is 2 and the ramp is active; if it is free and all the others are
        // locked, the count is 1 and the ramp stays inactive. The table's size is checked apart
        // because the loop runs over the states.
        const bool isLast = r < table.size() && table[r].joint && table[r].joint->IsLastSelected();
        if (states[r] == 0 || isLast) ++free;
      }
    }
    // Another joint must be there to take or give weight.
    active = !states.empty() && free > 1 && !weightedit::VertexSelections(scene).empty();
  }
  // The two flags are opposites while nothing has changed, so being equal means the state has
  // flipped. Only then is a repaint asked for.
  if (_inactive == active) Invalidate();
  _inactive = !active;
}

void CRenderSpinnerWeightZone::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  // If the disabled image could not be loaded, an inactive ramp is drawn like an active one.
  if (_inactive && _disabledImage && engine) {
    controlpaint::DrawTextureTinted(_disabledImage, GetDrawRect(), RGBAi{255, 255, 255, 255});
  } else {
    CRenderButtonBitmap::Paint();
  }
  CRenderingFont* font = CHostServices::GetFont(kInterfaceFont);
  // The step edit sits where the text would be, so the text is left out while it is there.
  if (_stepEdit || !font || !engine) return;
  const QRectangle rect = GetDrawRect();
  const QString text = StepText(CurrentStep());
  const int boxWidth = rowpaint::TextWidth(QStringLiteral(".000"));
  // The text is right-aligned in a centred box as wide as ".000", so its right edge stays put as
  // the step changes. With a rectangle from 0 to 100 and a box 24 wide, that edge is at 62.
  const int boxRight = (rect.left + rect.right) / 2 + boxWidth / 2;
  const int x = boxRight - rowpaint::TextWidth(text);
  // Centres the line a third of the way down, the same height at which the step edit is placed.
  const int y = rect.top + (rect.bottom - rect.top) / 3 - font->GetLineHeight() / 2;
  rowpaint::PaintFadingText(text, x, y, RGBAi{0, 0, 0, 255}, 3.0e38f, GetWindowRect().left);
}

bool CRenderSpinnerWeightZone::OnClicked(QPoint point) {
  // The inactive test comes first so that the base class does not treat the press as a click.
  if (_inactive || !CRenderButtonBitmap::OnClicked(point)) return false;
  // Each drag counts from zero; a leftover increment would be applied again at the first notch of
  // the new drag.
  _accumulator = 0;
  _increment = 0.f;
  _lastY = point.y();
  _dragging = true;
  _Dragging = true;
  CUserActionManager::Get()->BeginMouseAction(CActionSpinnerWeight::ActionInfo);
  return true;
}

void CRenderSpinnerWeightZone::OnDrag(QPoint point, bool over) {
  CRenderButtonBitmap::OnDrag(point, over);
  if (!_dragging) return;
  const int dy = point.y() - _lastY;
  // Moved on at every event, even below a full notch, because the accumulator already holds the
  // pixels covered so far.
  _lastY = point.y();
  if (!Accumulate(dy, CurrentStep(), _accumulator, _increment)) return;
  CJoint* joint = LastSelectedJoint(CurrentScene());
  CUserActionManager* actions = CUserActionManager::Get();
  // The action gets the total since the press, not the latest notch: three notches up at 0.1 send
  // 0.1, 0.2 and 0.3. If the mouse action was closed in the meantime, nothing is sent.
  if (actions->IsMouseActionOpen())
    actions->ExecuteMouseAction(
        CParamList(2, new CParameterDirect<CJoint*>(joint), new CParameterDirect<float>(_increment)),
        nullptr);
  // Other controls of the window show the weights too, so the whole window is repainted and not
  // just the ramp.
  if (CRenderControl* root = GetRoot()) root->Invalidate();
}

void CRenderSpinnerWeightZone::OnDrop(bool over) {
  CRenderButtonBitmap::OnDrop(over);
  if (!_dragging) return;
  // Both flags are cleared before the action ends, so code that runs while it closes no longer
  // sees a drag.
  _dragging = false;
  _Dragging = false;
  CUserActionManager* actions = CUserActionManager::Get();
  if (actions->IsMouseActionOpen()) actions->EndMouseAction();
}

void CRenderSpinnerWeightZone::OnLButtonDblClk(unsigned, QPoint, unsigned) {
  // The step is fixed at 1 in the rigid layer, so there is nothing to edit there. A second edit is
  // never opened over an existing one.
  if (_dragging || InStartMode() || _stepEdit) return;
  CRenderingFont* font = CHostServices::GetFont(kInterfaceFont);
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  if (!font || !preferences) return;
  // The edit writes straight to the settings member, within 0.01 to 1, and not through an action
  // run here.
  auto* edit =
      new CRenderObjectMemberEditData(this, CLocalString(StepEditText), font, preferences,
                                      CSkinWorkshopPreferences::__SpinnerStep, 0.01f, 1.f, kStepEditFlags);
  const QRectangle rect = GetLocalRect();
  const int inflate = CRenderEngine::SkinWorkshopTextInflateRect;
  const int width = rowpaint::TextWidth(QStringLiteral("000")) + 2 * inflate;
  const int height = font->GetLineHeight();
  edit->MoveWindow((rect.Width() - width) / 2, rect.Height() / 3 - height / 2);
  edit->ResizeWindow(width, height);
  edit->SetFocus();
  _stepEdit = edit;
}

QCursor CRenderSpinnerWeightZone::GetControlCursor() {
  // The engine's cursors are empty (not even an arrow) until it has loaded them.
  if (CRenderEngine::_cursorFilesRead.isEmpty()) return QCursor(Qt::ArrowCursor);
  return CRenderEngine::_cursorWeightSpinnerArrows;
}

void CRenderSpinnerWeightZone::OnRefValueChanged(const CDataObject*, const CAtom& name) {
  // Other settings do not appear on the ramp, so their changes cause no repaint.
  if (name == CSkinWorkshopPreferences::__SpinnerStep) Invalidate();
}

// ---- Buttons ----

CRenderButtonStampBoxFrontBackSelect::CRenderButtonStampBoxFrontBackSelect(CRenderControl* parent,
                                                                           const CLocalString& name)
    : CRenderButtonStampBoxPushable(parent, name, QStringLiteral("Base_Vtx.png"),
                                    QStringLiteral("Aux_Br_Front_Back.png"),
                                    QStringLiteral("Aux_Br_Front_Back.png")) {}

bool CRenderButtonStampBoxFrontBackSelect::GetAuxColor(RGBAi& colour) {
  const CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  // False leaves the caller's colour as it was; the other colour methods here do the same when
  // they have nothing to signal.
  if (!preferences || !preferences->GetFrontBackSelect()) return false;
  colour = kRed;
  return true;
}

bool CRenderButtonStampBoxFrontBackSelect::IsPushed() {
  const CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  return preferences && preferences->GetFrontBackSelect();
}

CProcessEndSkinButton::CProcessEndSkinButton(CRenderControl* parent, const CLocalString& name)
    : CRenderButtonStampBox(parent, name, QStringLiteral("Base_Skn.png"),
                            QStringLiteral("Aux_Skn_Smooth.png")) {}

bool CProcessEndSkinButton::GetAuxColor(RGBAi& colour) {
  const CCharacter* character = CurrentCharacter();
  // Without a processed smooth skin nothing can be out of date, so the computed member is not even
  // updated.
  if (!character || !character->HasASkinnedMeshWithPomeliaWithASmoothSkinningProcessed()) return false;
  // A computed member: brought up to date before it is read.
  auto* writable = const_cast<CCharacter*>(character);
  writable->DoUpdateMemberValue(CCharacter::__RigidModified);
  if (!CCharacter::__RigidModified.Value(writable)) return false;
  colour = kRed;
  return true;
}

CSwitchSkinButton::CSwitchSkinButton(CRenderControl* parent, const CLocalString& name)
    : CRenderButtonStampBoxPushable(parent, name, QStringLiteral("Base_Dis.png"),
                                    QStringLiteral("Aux_Skn_Show_Rigid.png"),
                                    QStringLiteral("Aux_Skn_Show_Smooth.png")) {}

bool CSwitchSkinButton::IsPushed() {
  // The start mode alone is not enough: a character that cannot switch layers never shows the
  // button pushed.
  return InStartMode() && CanSwitchDuoSkin();
}

CMirrorSkinButton::CMirrorSkinButton(CRenderControl* parent, const CLocalString& name)
    : CRenderButtonStampBoxPushableWith2ImageFiles(
          parent, name, QStringLiteral("Base_Skn_Mir_J.png"), QStringLiteral("Base_Skn_Mir_S.png"),
          QStringLiteral("Aux_Common_Sym.png"), QStringLiteral("Aux_Common_Sym.png")) {}

void CMirrorSkinButton::GetSecondImageColor(RGBAi& colour) {
  const CCharacter* character = CurrentCharacter();
  if (character && character->GetCurrentTransformMode(false) != 5) colour = kGrey;
}

CShowHiddenVerticesButton::CShowHiddenVerticesButton(CRenderControl* parent, const CLocalString& name)
    : CRenderButtonStampBoxPushableWith2ImageFiles(
          parent, name, QStringLiteral("Base_Dis.png"), QStringLiteral("Aux_Hide_Vertices_Plus.png"),
          QStringLiteral("Aux_Hide_Vertices.png"), QStringLiteral("Aux_Hide_Vertices.png")) {}

bool CShowHiddenVerticesButton::IsPushed() {
  const CCharacter* character = CurrentCharacter();
  return character && character->GetHiddenVerticesCounter() != 0;
}

bool CShowHiddenVerticesButton::HasSecondImage() {
  const CCharacter* character = CurrentCharacter();
  // With nothing hidden, a press can only start hiding, so the plus sign is withheld and the
  // search through the meshes is skipped.
  if (!character || character->GetHiddenVerticesCounter() == 0) return false;
  std::vector<CMesh*> meshes;
  // Collects the meshes at every depth below the character; one mesh with selected vertices is
  // enough for the plus sign.
  character->GetChildrenOfKindRec(meshes);
  for (const CMesh* mesh : meshes)
    if (HasVertexSelection(mesh)) return true;
  return false;
}

void CShowHiddenVerticesButton::GetSecondImageColor(RGBAi& colour) {
  colour = kGrey;
}
