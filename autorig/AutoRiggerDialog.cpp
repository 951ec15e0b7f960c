/*
 * Shows the auto-rigger state in a tool window and turns the user's choices into commands. Data
 * runs in a circle: a combo runs a command, the command changes CAutoRiggerDialogManager, the
 * change reaches OnValueChanged, and UpdateWithManagerValues brings all controls back in line with
 * the state. The drag button keeps a copy of the placed hot points and the number expected, and
 * its style bit decides whether the first generation step is available. RefreshForContext opens
 * and closes the window according to the state, so closing means erasing the state by command.
 */
#include "autorig/AutoRiggerDialog.h"

#include "app/actions/ParamList.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/text/LocalString.h"
#include "autorig/ActionHotPoint.h"
#include "autorig/AutoRiggerActions.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/AutoRiggerPreferences.h"
#include "autorig/HotPoint.h"
#include "objectmodel/FileObject.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "scene/Character.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

namespace {

// Given to DialogReg as a function, not as a value, so the static registration object can ask for
// the class registration after its own construction.
const CDataObjectRegBase* SettingsNode() {
  return CAutoRiggerPreferences::ClassReg();
}

// The interface text font.
constexpr int kTextFont = 3;

// Control names (text ids).
enum : unsigned {
  kDragButtonText = 92,
  kTypeComboText = 503,
  kSpineComboText = 123,
  kSpineLabelText = 122,
  kFingersComboText = 87,
  kFingersLabelText = 272,
  kPhalanxComboText = 379,
  kPhalanxLabelText = 378,
};

std::vector<QString> Texts(std::initializer_list<unsigned> ids) {
  std::vector<QString> texts;
  for (unsigned id : ids) texts.push_back(QString(CLocalString(id)));
  return texts;
}

// "1" to "10" from their texts: the first, the eight after the next, then the next.
std::vector<QString> NumberTexts(unsigned first) {
  // The ids follow the order "1", "10", "2" to "9". With first = 111, "1" is 111, "2" to "9" are
  // 113 to 120 and "10" is 112, which is added last so that list index i shows the number i + 1.
  std::vector<QString> texts{QString(CLocalString(first))};
  for (unsigned id = first + 2; id <= first + 9; ++id) texts.push_back(QString(CLocalString(id)));
  texts.push_back(QString(CLocalString(first + 1)));
  return texts;
}

// Runs the command registered as `name` ("CActionX" is known as "X").
void RunCommand(const char* name, const CParamListBase& params, CParamList** results = nullptr) {
  // Cuts the seven characters of "CAction", so "CActionAutoRigger2" is looked up as "AutoRigger2".
  // A caller that passes `results` deletes the list it gets back, as RunSecondStep does.
  QString registered = QString::fromLatin1(name);
  if (registered.startsWith(QLatin1String("CAction"))) registered = registered.mid(7);
  CUserActionManager::Get()->ExecuteAction(CAtom(registered), params, results);
}

// The character recorded in the state when the auto-rigger was opened, not the dialog manager's
// current one; null once the state is gone.
CCharacter* CharacterToRig() {
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  return state ? state->GetCharacterToAutoRig() : nullptr;
}

// Without a dialog manager the result is -1, which cannot be mistaken for 0, the rigging context.
int InterfaceContext() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? manager->GetInterfaceContext() : -1;
}

CRenderUnpickableText* Label(CRenderControl* parent, unsigned text) {
  auto* label = new CRenderUnpickableText(parent, CLocalString(text), CHostServices::GetFont(kTextFont),
                                          CInterfaceDrawEngine::colorText, CInterfaceDrawEngine::colorText,
                                          CRenderEngine::RenderTextOffset);
  label->ModifyStyle(CRenderText::StyleTransparent, 0);
  return label;
}

}  // namespace

CDialogAutoRiggerReg<CAutoRiggerDialog> CAutoRiggerDialog::DialogReg(&SettingsNode);

// ---- Drag button --------------------------------------------------------------------------------

const char* const CRenderTextAutoRiggerDragButton::Labels[15] = {
    "Pelvis",       "Neck",         "Ankle",        "Shoulder",     "Wrist",
    "Thumb Tip",    "Index Tip",    "Middle Tip",   "Ring Tip",     "Little Tip",
    "Finger_6 Tip", "Finger_7 Tip", "Finger_8 Tip", "Finger_9 Tip", "Finger_10 Tip"};

CRenderTextAutoRiggerDragButton::CRenderTextAutoRiggerDragButton(CRenderControl* parent,
                                                                 const CLocalString& name,
                                                                 const QString& image)
    : CRenderText(parent, name, QString::fromLatin1(Labels[0]), CHostServices::GetFont(kTextFont),
                  CInterfaceDrawEngine::colorText, CInterfaceDrawEngine::colorText,
                  CRenderEngine::RenderTextOffset),
      _image(image) {
  _picture = controlpaint::LoadImage(image, CRenderEngine::ResourcesScale);
  // The bit is set from the start, so AreHotPointsSet is false and the first step stays
  // unavailable until an update finds enough hot points.
  ModifyStyle(StyleHotPointsLeft, 0);
}

void CRenderTextAutoRiggerDragButton::UpdateHotPointNames(int n) {
  // The clamp keeps every index below _expected inside the fifteen labels. The lower bound of 5
  // covers the body points from "Pelvis" to "Wrist", which are needed whatever the fingers choice.
  _expected = std::clamp(n, 5, 15);
  if (int(_placed.size()) > _expected) {
    // Surplus points are erased in the state by command, and the local copy is cut as well. With 9
    // placed and the fingers choice changed to "None", 5 are expected and the last 4 go.
    RunCommand("CActionAutoRiggerUpdateHotPoints", CParamList(1, new CParameterDirect<int>(_expected)));
    _placed.resize(size_t(_expected));
  }
  UpdateButtonTextAndHotPoint();
}

void CRenderTextAutoRiggerDragButton::UpdateButtonTextAndHotPoint() {
  int count = int(_placed.size());
  // The hot point under the cursor during a drag is not placed yet.
  const CUserActionManager* actions = CUserActionManager::GetOrNot();
  // Each command class has one static ActionInfo, so comparing addresses tells whether the hot
  // point tool is the active one.
  const CInteractiveUserAction* tool = actions ? actions->GetActiveTool() : nullptr;
  if (tool && &tool->GetActionInfo() == &CActionHotPoint::ActionInfo) --count;
  // With two points placed and a third being dragged, the copy holds 3, the count is 2 and the
  // text stays at "Ankle". If the tool is active before its point exists, the count is -1 and is
  // raised to 0 for the label. The style bit set here is what AreHotPointsSet reads, so while the
  // last point is dragged the first step is not released.
  if (count < _expected) {
    SetText(QString::fromLatin1(Labels[std::max(count, 0)]));
    ModifyStyle(StyleHotPointsLeft, 0);
  } else {
    SetText(QString(CLocalString(DoneText)));
    ModifyStyle(0, StyleHotPointsLeft);
  }
  Invalidate();
}

// Rebuilds the copy from the state in placement order. The pointers are borrowed from the state
// and never deleted here; without a state the copy ends up empty.
void CRenderTextAutoRiggerDragButton::UpdateHotPoints() {
  _placed.clear();
  if (CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get()) {
    const CReferenceArray<CHotPoint>& hotPoints = state->GetHotPointArray();
    for (size_t i = 0; i < hotPoints.GetCount(); ++i) _placed.push_back(hotPoints.GetAt(i));
  }
  UpdateButtonTextAndHotPoint();
}

void CRenderTextAutoRiggerDragButton::OnLButtonDown(unsigned, QPoint, unsigned) {
  const int placed = int(_placed.size());
  // Once all expected points are placed, a press on the button does nothing.
  if (placed >= _expected) return;
  QString text;
  GetText(text);
  // The button's text is the next label, so the first point is named "Hotpoint_Pelvis". Name and
  // size are set before the tool begins, so that they are in place when it starts.
  CActionHotPoint::SetHotPointName(QStringLiteral("Hotpoint_") + text);
  // Points 0 to 3, "Pelvis" to "Shoulder", get size 1, the wrist 0.7 and the finger tips, from
  // index 5 on, 0.25.
  CActionHotPoint::SetHotPointRenderSize(placed <= 3 ? 1.f : placed == 4 ? 0.7f : 0.25f);
  CUserActionManager::Get()->BeginInteractiveAction(CActionHotPoint::ActionInfo);
}

void CRenderTextAutoRiggerDragButton::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle draw = GetDrawRect();
  engine->DrawRect(draw, CInterfaceDrawEngine::colorBackTop);
  CRenderingFont* font = GetFont();
  if (!font) return;
  QString text;
  GetText(text);
  QRectangle box;
  font->ComputeTextBox(text, box);
  // Rectangles include their right and bottom edges, hence the + 1 in the sizes; an empty text is
  // given width 0 outright.
  const int textWidth = text.isEmpty() ? 0 : box.right - box.left + 1;
  const int width = draw.right - draw.left + 1;
  const int height = draw.bottom - draw.top + 1;
  // Centres the text line: in a rectangle from 0 to 19 with a line height of 12, y = 19 - 10 + 1 -
  // 6 = 4.
  const int y = draw.bottom - height / 2 + 1 - font->GetLineHeight() / 2;
  int x = draw.left + font->GetLineHeight() / 2;
  if (GetStyle() & StyleHotPointsLeft) {
    // While points remain, the text is aligned to end just before the picture, which starts at 37%
    // of the width. For a rectangle from 0 to 209 the picture covers columns 77 to 208, and the
    // text ends RenderTextOffset before 77. Once all are placed, the picture is dropped and the
    // text starts half a line height from the left edge.
    x = int(0.37f * float(draw.right + 1)) - CRenderEngine::RenderTextOffset - textWidth;
    const int left = draw.left + int(0.37f * float(width));
    const QRectangle picture(left, draw.top, left + int(0.63f * float(width)) - 1, draw.bottom);
    if (_picture) controlpaint::DrawTextureTinted(_picture, picture, CInterfaceDrawEngine::colorText);
  }
  font->PaintText(text, x, y, CInterfaceDrawEngine::colorText, 1.f);
}

// ---- Combos -------------------------------------------------------------------------------------

CRenderAutoRiggerCombo::CRenderAutoRiggerCombo(CRenderControl* parent, const CLocalString& name,
                                               const std::vector<QString>& texts)
    : CRenderComboTextString(parent, name, texts) {}

// The flag silences WriteValue while the selection is set by the program. Without it, showing a
// changed state could run the edit command again, whose change would refresh the dialog once more.
void CRenderAutoRiggerCombo::ShowSelection(int index) {
  _showing = true;
  SetSel(index);
  _showing = false;
  RefreshValue();
}

void CRenderAutoRiggerCombo::WriteValue() {
  if (!_showing) RunChoice(GetSel());
}

void CRenderAutoRiggerCombo::GetDropListToolTipText(unsigned, QString& text) const {
  text = QString(GetName());
}

// The two lists run in parallel: item i has tooltip i. The item order is also the stored value, 0
// UE4, 1 Unity and 2 custom names, so items cannot be reordered without changing what RunChoice
// sends.
CRenderComboSkeletonType::CRenderComboSkeletonType(CRenderControl* parent)
    : CRenderAutoRiggerCombo(parent, CLocalString(kTypeComboText), Texts({800, 798, 187})),
      _tooltips(Texts({801, 799, 188})) {}

void CRenderComboSkeletonType::GetDropListToolTipText(unsigned index, QString& text) const {
  text = index < _tooltips.size() ? _tooltips[index] : QString();
}

void CRenderComboSkeletonType::RunChoice(int index) {
  RunCommand("CActionEditAutoRiggerSkeletonType", CParamList(1, new CParameterDirect<int>(index)));
}

// `command` is kept as a pointer and not copied, so it must outlive the combo; the string literals
// of the two derived classes do. Index 2 is the "3" shown until the dialog loads the state.
CRenderAutoRiggerJointCountCombo::CRenderAutoRiggerJointCountCombo(CRenderControl* parent,
                                                                   const CLocalString& name,
                                                                   unsigned firstNumberText,
                                                                   const char* command)
    : CRenderAutoRiggerCombo(parent, name, NumberTexts(firstNumberText)), _command(command) {
  ModifyStyle(0x8, 0);
  ShowSelection(2);
}

// Index 2 sends 3. The count is packed as unsigned because the spine and phalanx commands read an
// unsigned value.
void CRenderAutoRiggerJointCountCombo::RunChoice(int index) {
  RunCommand(_command, CParamList(1, new CParameterDirect<unsigned>(static_cast<unsigned>(index + 1))));
}

CRenderSpineJointNumberComboBox::CRenderSpineJointNumberComboBox(CRenderControl* parent)
    : CRenderAutoRiggerJointCountCombo(parent, CLocalString(kSpineComboText), 111,
                                       "CActionEditAutoRiggerSpineJointNumber") {}

CRenderPhalanxJointNumberComboBox::CRenderPhalanxJointNumberComboBox(CRenderControl* parent)
    : CRenderAutoRiggerJointCountCombo(parent, CLocalString(kPhalanxComboText), 101,
                                       "CActionEditAutoRiggerPhalanxJointNumber") {}

namespace {

// Index 0 is "None", 1 is "Auto" and 2 to 11 are one to ten fingers. The last index gives 11 + 4 =
// 15 expected hot points, exactly the number of labels.
std::vector<QString> FingerTexts() {
  std::vector<QString> texts = Texts({74, 85});
  const std::vector<QString> numbers = NumberTexts(75);
  texts.insert(texts.end(), numbers.begin(), numbers.end());
  return texts;
}

}  // namespace

// Calls the drag button straight away, so that button must be created first. It starts at "Auto",
// which expects the 5 body points only.
CRenderFingersNumberComboBox::CRenderFingersNumberComboBox(CRenderControl* parent,
                                                           CRenderTextAutoRiggerDragButton* dragButton)
    : CRenderAutoRiggerCombo(parent, CLocalString(kFingersComboText), FingerTexts()),
      _dragButton(dragButton) {
  ModifyStyle(0x8, 0);
  ShowSelection(1);
  if (_dragButton) _dragButton->UpdateHotPointNames(5);
}

// Trims the hot points first, then stores the choice. Four fingers are index 5, which expects 9
// points; the command receives the index 5 as an int, not the finger count.
void CRenderFingersNumberComboBox::RunChoice(int index) {
  if (_dragButton) _dragButton->UpdateHotPointNames(ExpectedHotPoints(index));
  RunCommand("CActionEditAutoRiggerFingerJointNumber", CParamList(1, new CParameterDirect<int>(index)));
}

// ---- Generation buttons -------------------------------------------------------------------------

CRenderButtonAutoRiggerSkeletonGeneration::CRenderButtonAutoRiggerSkeletonGeneration(
    CRenderControl* parent, CRenderTextAutoRiggerDragButton* dragButton, CRenderComboSkeletonType* typeCombo)
    : CRenderButtonStampBox(parent, CLocalString(CAutoRiggerDialog::FirstStepId),
                            QStringLiteral("Base_Skl_Half.png"),
                            QStringLiteral("Aux_AutoRigger_Generate_Skeleton.png")),
      _dragButton(dragButton),
      _typeCombo(typeCombo) {}

// Asks for the same transform modes as opening the auto-rigger, but here a character must exist.
// The mode is read anew on each call, since it may change while the dialog is open.
bool CRenderButtonAutoRiggerSkeletonGeneration::IsStepAvailable() {
  if (!_dragButton || !_dragButton->AreHotPointsSet()) return false;
  CCharacter* character = CharacterToRig();
  if (!character) return false;
  const int mode = character->GetCurrentTransformMode(false);
  return mode == 2 || mode == 4;
}

void CRenderButtonAutoRiggerSkeletonGeneration::OnRefresh() {
  EnableWindow(IsStepAvailable());
}

CRenderButtonAutoRiggerIKGeneration::CRenderButtonAutoRiggerIKGeneration(
    CRenderControl* parent, CRenderButtonAutoRiggerSkeletonGeneration* first)
    : CRenderButtonStampBox(parent, CLocalString(CAutoRiggerDialog::SecondStepId),
                            QStringLiteral("Base_Skl.png"),
                            QStringLiteral("Aux_AutoRigger_Generate_Skin_Ik_Rf.png")),
      _first(first) {}

// Joints that already exist are enough, whatever the hot points or the transform mode. For a
// character without joints the first step must be possible, because RunSecondStep then has to
// build the skeleton itself.
bool CRenderButtonAutoRiggerIKGeneration::IsStepAvailable() {
  if (_first && _first->IsStepAvailable()) return true;
  CCharacter* character = CharacterToRig();
  return character && !character->GetJointArray().IsEmpty();
}

void CRenderButtonAutoRiggerIKGeneration::OnRefresh() {
  EnableWindow(IsStepAvailable());
}

// ---- Dialog -------------------------------------------------------------------------------------

CAutoRiggerDialog::CAutoRiggerDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  // A change to any of these five members of the state arrives in OnValueChanged. The destructor
  // goes through the same list, so a member added here must be added there.
  for (const CMemberAtomBase* member :
       {static_cast<const CMemberAtomBase*>(&CAutoRiggerDialogManager::__HotPointArray),
        static_cast<const CMemberAtomBase*>(&CAutoRiggerDialogManager::__SkeletonType),
        static_cast<const CMemberAtomBase*>(&CAutoRiggerDialogManager::__SpineNumber),
        static_cast<const CMemberAtomBase*>(&CAutoRiggerDialogManager::__PhalanxNumber),
        static_cast<const CMemberAtomBase*>(&CAutoRiggerDialogManager::__FingerNumber)})
    CFileObject::RegisterGeneralSubscriptor(member, this, nullptr);
  ModifyDialogStyle(0x7000000u, 0x10000000u);
  // The order matters: the fingers combo calls the drag button in its constructor, and each step
  // button keeps a pointer to controls made before it. The last call replaces the combos' initial
  // selections with the values of the state.
  _dragButton = new CRenderTextAutoRiggerDragButton(this, CLocalString(kDragButtonText),
                                                    QStringLiteral("AutoRigger_Dnd_Hotpoint.png"));
  _type = new CRenderComboSkeletonType(this);
  _spine = new CRenderSpineJointNumberComboBox(this);
  Label(this, kSpineLabelText)->ModifyStyle(0x40000, 0);
  _fingers = new CRenderFingersNumberComboBox(this, _dragButton);
  Label(this, kFingersLabelText);
  _phalanx = new CRenderPhalanxJointNumberComboBox(this);
  Label(this, kPhalanxLabelText);
  _firstStep = new CRenderButtonAutoRiggerSkeletonGeneration(this, _dragButton, _type);
  _secondStep = new CRenderButtonAutoRiggerIKGeneration(this, _firstStep);
  UpdateWithManagerValues();
}

// Ends each subscription made in the constructor; one left behind would still point to the
// destroyed dialog.
CAutoRiggerDialog::~CAutoRiggerDialog() {
  for (const CMemberAtomBase* member :
       {static_cast<const CMemberAtomBase*>(&CAutoRiggerDialogManager::__HotPointArray),
        static_cast<const CMemberAtomBase*>(&CAutoRiggerDialogManager::__SkeletonType),
        static_cast<const CMemberAtomBase*>(&CAutoRiggerDialogManager::__SpineNumber),
        static_cast<const CMemberAtomBase*>(&CAutoRiggerDialogManager::__PhalanxNumber),
        static_cast<const CMemberAtomBase*>(&CAutoRiggerDialogManager::__FingerNumber)})
    CFileObject::UnregisterGeneralSubscriptor(member, this, nullptr);
}

// The open dialog is cast without a check, which relies on the registration passing in only its
// own dialog. A newly created one needs no update here, since its constructor has loaded the
// state.
bool CAutoRiggerDialog::RefreshForContext(CRenderDialog* openDialog) {
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  const bool rigging = InterfaceContext() == 0;
  if (rigging && state && openDialog) {
    static_cast<CAutoRiggerDialog*>(openDialog)->UpdateWithManagerValues();
  } else if (rigging && state) {
    CDialogManager* manager = CDialogManager::GetOrNot();
    CRenderControl* root = manager ? manager->GetRoot() : nullptr;
    if (!root) return true;
    CRenderDialog* dialog = DialogReg.CreateDialog(root);
    if (!dialog) return true;
    const QRectangle client = CHostServices::GetClientRect();
    const QRectangle local = dialog->GetLocalRect();
    // Both sizes count their last pixel. A dialog 300 wide in a client area 1000 wide is moved to
    // x = 350.
    const int clientWidth = client.right - client.left + 1, clientHeight = client.bottom - client.top + 1;
    const int width = local.right - local.left + 1, height = local.bottom - local.top + 1;
    dialog->MoveWindow((clientWidth - width) / 2, (clientHeight - height) / 2);
    dialog->SetFocus();
  } else if (openDialog) {
    openDialog->DestroyWindow();
  }
  return true;
}

// Copies the hot points before setting the expected number, because UpdateHotPointNames compares
// the two and may run the trimming command; an outdated copy would make it trim wrongly. Without a
// state only the hot point copy is emptied, and the combos keep their selection.
void CAutoRiggerDialog::UpdateWithManagerValues() {
  if (_dragButton) _dragButton->UpdateHotPoints();
  if (CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get()) {
    _type->ShowSelection(int(state->GetSkeletonType()));
    // The spine and phalanx numbers are stored as counts, so 3 becomes index 2, while the fingers
    // value is already a list index.
    _spine->ShowSelection(int(state->GetSpineNumber()) - 1);
    const int fingers = int(state->GetFingerNumber());
    _fingers->ShowSelection(fingers);
    _dragButton->UpdateHotPointNames(CRenderFingersNumberComboBox::ExpectedHotPoints(fingers));
    _phalanx->ShowSelection(int(state->GetPhalanxNumber()) - 1);
  }
  // Refreshed after the drag button, whose style bit the first step reads; the second step in turn
  // asks the first.
  _firstStep->OnRefresh();
  _secondStep->OnRefresh();
  SetRefresh();
  Invalidate();
}

// Whichever member changed, everything is reloaded; ShowSelection keeps this from running the edit
// commands again.
void CAutoRiggerDialog::OnValueChanged(const CDataObject*, const CAtom&) {
  UpdateWithManagerValues();
}

QString CAutoRiggerDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/auto-rig");
}

void CAutoRiggerDialog::OnMenuButtonClicked(unsigned id) {
  // The step buttons are named with the text ids FirstStepId and SecondStepId, and the same
  // numbers identify the clicked button here.
  switch (id) {
    case CloseButtonId:
      RunCommand("CActionCloseAutoRiggerDialog", CParamList());
      return;
    case FirstStepId:
      RunFirstStep();
      return;
    case SecondStepId:
      RunSecondStep();
      return;
    default:
      CGenericDialog::OnMenuButtonClicked(id);
  }
}

void CAutoRiggerDialog::RunFirstStep() {
  // Tested again at the click, because the button's enabled state dates from its last refresh.
  if (!_firstStep->IsStepAvailable()) return;
  // The parameters go by position: naming type, spine count, whether fingers are wanted ("Auto"
  // and any number count as yes), joints per finger, and a flag that is true here and false when
  // RunSecondStep runs the same command.
  RunCommand("CActionAutoRigger",
             CParamList(5, new CParameterDirect<int>(_type->GetSel()),
                        new CParameterDirect<int>(_spine->GetSel() + 1),
                        new CParameterDirect<bool>(_fingers->GetSel() > 0),
                        new CParameterDirect<int>(_phalanx->GetSel() + 1), new CParameterDirect<bool>(true)));
}

void CAutoRiggerDialog::RunSecondStep() {
  if (!_secondStep->IsStepAvailable()) return;
  CCharacter* character = CharacterToRig();
  // A character that already has joints, for instance from the first step, goes straight to
  // "CActionAutoRigger2"; otherwise the skeleton is generated first with the values now shown in
  // the combos.
  if (character && character->GetJointArray().IsEmpty()) {
    CParamList* results = nullptr;
    RunCommand(
        "CActionAutoRigger",
        CParamList(5, new CParameterDirect<int>(_type->GetSel()),
                   new CParameterDirect<int>(_spine->GetSel() + 1),
                   new CParameterDirect<bool>(_fingers->GetSel() > 0),
                   new CParameterDirect<int>(_phalanx->GetSel() + 1), new CParameterDirect<bool>(false)),
        &results);
    // The command reports failure as one bool. Without a result list the flag stays false and the
    // step goes on; the list is deleted here after reading.
    bool failed = false;
    if (results) {
      results->ReadParams(1, new CReadParameterDirect<bool>(&failed));
      delete results;
    }
    // Stopping here leaves the state and its hot points in place, so the dialog stays usable for
    // another try. The character is then fetched again, as the command has run since the first
    // look.
    if (failed) return;
    if (CCharacter* rigged = CharacterToRig()) rigged->UpdateControllerIndices();
  }
  RunCommand("CActionAutoRigger2", CParamList());
  // Closing comes last, because it erases the state with its character reference and hot points;
  // RefreshForContext then finds no state and destroys the window.
  RunCommand("CActionCloseAutoRiggerDialog", CParamList());
}
