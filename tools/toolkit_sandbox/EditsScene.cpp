/*
 * Shows edits, a combo, check boxes, a radio group and the log window in states that normally need
 * a user, by calling their mouse and focus handlers directly. The small edit classes supply values
 * through ReadValue, and RefreshValue is called on them before the frame is drawn. Log messages
 * are posted before the controls are built. After the single render the controls are destroyed
 * first, then the log manager, host services and drawing engine are released.
 */
#include "tools/toolkit_sandbox/EditsScene.h"

#include "app/services/LogProgressManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "tools/toolkit_sandbox/SandboxHost.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/LogDialog.h"
#include "ui/buttons/RenderCheckBox.h"
#include "ui/controls/RenderComboText.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/controls/RenderDropList.h"
#include "ui/controls/RenderEdit.h"
#include "ui/edits/RenderFloatEditBase.h"
#include "ui/edits/RenderIntEditBase.h"
#include "ui/buttons/RenderRadioButton.h"
#include "ui/edits/ValueEditRules.h"

#include <memory>
#include <vector>

namespace sandbox {

namespace {

using E = CInterfaceDrawEngine;

constexpr int kTextFont = 3;

// A float edit over a value of its own.
class ValueFloatEdit : public CRenderFloatEditBase {
 public:
  ValueFloatEdit(CRenderControl* parent, float value, bool degrees)
      : CRenderFloatEditBase(parent, 0, CHostServices::GetFont(kTextFont), CRenderEdit::EditFramed),
        _value(value),
        _degrees(degrees) {
    ModifyStyle(StyleRightAligned, 0);
  }
  // The caller may pass null to ask for the status alone. Returning 0 reports an ordinary editable
  // value, unlike the ValueReadOnly of ReadOnlyIntEdit.
  int ReadValue(float* out) const override {
    if (out) *out = _value;
    return 0;
  }
  void WriteValue(const float& value) override { _value = value; }
  // Only the degree variant replaces the text format; both variants store the plain number, so 30
  // stays 30 in _value whatever is displayed.
  QString FormatText(float x) override {
    return _degrees ? valueedit::FormatDegrees(x, GetDecimals()) : CRenderFloatEditBase::FormatText(x);
  }

 private:
  float _value;
  bool _degrees;
};

// An integer edit whose value is shown but read-only: disabled.
class ReadOnlyIntEdit : public CRenderIntEditBase<int> {
 public:
  explicit ReadOnlyIntEdit(CRenderControl* parent)
      : CRenderIntEditBase<int>(parent, 0, CHostServices::GetFont(kTextFont), CRenderEdit::EditFramed) {
    ModifyStyle(StyleRightAligned, 0);
  }
  // The status is what marks the edit as disabled. The number is still delivered alongside it, so
  // there is something to show.
  int ReadValue(int* out) const override {
    if (out) *out = 42;
    return ValueReadOnly;
  }
  void WriteValue(int) override {}
};

// Item k is stored at index k - 1, so index 17 of this list is "Item 18".
std::vector<QString> ComboTexts() {
  std::vector<QString> texts;
  for (int k = 1; k <= 20; ++k) texts.push_back(QStringLiteral("Item %1").arg(k));
  return texts;
}

}  // namespace

void DrawEdits(CSandboxHost& host) {
  CRenderEngine* engine = CRenderEngine::Get();
  const std::vector<std::unique_ptr<CRenderingFont>> fonts = host.BeginInterfaceScene();
  CLogProgressManager* log = CLogProgressManager::Get();
  log->PostLogMessage(QStringLiteral("Scene loaded"), CLogProgressManager::LogInformation, false);
  log->PostLogMessage(QStringLiteral("Two joints share a name"), CLogProgressManager::LogWarning, false);
  log->PostLogMessage(QStringLiteral("The texture could not be read"), CLogProgressManager::LogError, false);
  // Delivers the posted messages now, before the log window is created further down.
  log->DeliverThreadRequests();
  {
    CControlHost controls;
    CRenderControlRoot* root = controls.GetRoot();
    // Height shared by the edits and the combo. Rectangles include their last pixel, so an edit
    // from y = 10 to 9 + h is exactly h pixels high, and one from x = 10 to 169 is 160 wide.
    const int h = CHostServices::GetFontHeight(kTextFont) + CRenderEngine::RenderEditVerticalHalfOffset;

    auto* focused = new CRenderEdit(root, 0, CHostServices::GetFont(kTextFont), CRenderEdit::EditFramed,
                                    CRenderEdit::UnlimitedLength);
    focused->SetLocalRect(QRectangle(10, 10, 169, 9 + h));
    focused->SetText(QStringLiteral("Left hand"));

    auto* value = new ValueFloatEdit(root, 1.5f, false);
    value->SetLocalRect(QRectangle(10, 50, 169, 49 + h));
    auto* degrees = new ValueFloatEdit(root, 30.f, true);
    degrees->SetLocalRect(QRectangle(10, 90, 169, 89 + h));
    auto* disabled = new ReadOnlyIntEdit(root);
    disabled->SetLocalRect(QRectangle(10, 130, 169, 129 + h));
    // The casts give the list a single element type, as the float and integer edits share only a
    // base class.
    for (CRenderEdit* edit : {static_cast<CRenderEdit*>(value), static_cast<CRenderEdit*>(degrees),
                              static_cast<CRenderEdit*>(disabled)})
      edit->RefreshValue();

    auto* combo = new CRenderComboTextString(root, 0, ComboTexts());
    combo->MoveWindow(190, 10);
    combo->ResizeWindow(150, h);
    combo->SetSel(17);
    // Presses at a point inside the combo, which starts at (190, 10), to open its list. The move
    // to y = 40 then hovers a row of the list; the null check covers a combo that did not open.
    combo->OnLButtonDown(0, QPoint(200, 15), 0);
    if (CRenderDropList* list = combo->GetDropList()) list->OnMouseMove(0, QPoint(200, 40), 5);
    // The list took the keyboard focus when it opened; the edit takes it back.
    controls.SetFocus(focused);
    focused->SetSelection(0, 4);

    // Labels: "Visible", "Loop", "Joints"; the radio buttons "Auto", "Rigid", "Smooth".
    auto* checked = new CRenderCheckBoxString(root, 1038);
    checked->MoveWindow(370, 10);
    auto* unchecked = new CRenderCheckBoxString(root, 1475);
    unchecked->MoveWindow(370, 40);
    // The first box keeps the state it was constructed with, while this one and the next are
    // cleared explicitly.
    unchecked->SetCheck(false);
    auto* hovered = new CRenderCheckBoxString(root, 1132);
    hovered->MoveWindow(370, 70);
    hovered->SetCheck(false);
    // Two pixels inside the box's top-left corner at (370, 70), so the pointer counts as being
    // over it.
    hovered->OnMouseMove(0, QPoint(372, 72), 0);

    auto* head = new CRenderRadioButton(root, 85);
    // The head is a member of its own group, so it has to be added like the other two buttons.
    head->AddChild(head);
    auto* second = head->AddChild(new CRenderRadioButton(root, 134));
    auto* third = head->AddChild(new CRenderRadioButton(root, 135));
    // The three buttons land at y = 110, 140 and 170, continuing the 30-pixel spacing of the check
    // boxes above.
    int y = 110;
    for (CRenderControl* button : {static_cast<CRenderControl*>(head), static_cast<CRenderControl*>(second),
                                   static_cast<CRenderControl*>(third)}) {
      button->MoveWindow(370, y);
      y += 30;
    }

    auto* logWindow = new CLogDialog(root, nullptr);
    logWindow->MoveWindow(10, 360);
    // Leaves a 10-pixel margin: in a 560 x 480 frame the window is 540 x 110 and ends at y = 470.
    logWindow->ResizeWindow(host.Width() - 20, host.Height() - 370);

    root->RefreshAll();
    host.BeginFrame();
    engine->SetColor(CRenderEngine::_colorReset);
    root->Render();
    // The list is copied because destroying a window may alter the root's children during the
    // loop.
    for (CRenderControl* child : std::vector<CRenderControl*>(root->GetChildren())) child->DestroyWindow();
    controls.DestroyControls();
  }
  CLogProgressManager::Release();
  CHostServices::Reset();
  E::Release();
}

}  // namespace sandbox
