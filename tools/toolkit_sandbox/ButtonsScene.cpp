/*
 * Draws a fixed display of the interface controls, with no live input, so that their looks can be
 * compared side by side. DrawButtons builds a tree of controls under one root, places them at
 * fixed positions and renders the tree once. For the button grid it calls Row, which makes four
 * buttons from one factory and lets Apply force each into its state. A second, separate host then
 * draws the one control that needs the HUD hidden. The fonts are made first and outlive both
 * hosts, because the controls are handed bare pointers to them.
 */
#include "tools/toolkit_sandbox/ButtonsScene.h"

#include "app/text/LocalString.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "tools/toolkit_sandbox/SandboxHost.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/buttons/RenderButtonBehavior.h"
#include "ui/buttons/RenderButtonBitmap.h"
#include "ui/buttons/RenderButtonStamp.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/buttons/RenderButtonSwitch.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/buttons/RenderButtonToggleHUDBack.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/core/RenderFrame.h"
#include "ui/dialogs/RenderMsgBox.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/controls/RenderStaticImage.h"
#include "ui/controls/RenderTabCtrl.h"
#include "ui/controls/RenderText.h"
#include "ui/buttons/RenderTitleBar.h"
#include "ui/dialogs/UserDataConsentMsgBox.h"

#include <functional>
#include <memory>
#include <vector>

namespace sandbox {

namespace {

using E = CInterfaceDrawEngine;

// Reports a press that never ends, so a button can be drawn pushed without a mouse event.
// Everything else comes from the base behavior, including its constructors.
class PushedBehavior : public CRenderButtonBehavior {
 public:
  using CRenderButtonBehavior::CRenderButtonBehavior;
  bool IsPushed() override { return true; }
};

// A plain filled rectangle, used below as the parent that carries the size bar.
class Panel : public CRenderControl {
 public:
  Panel(CRenderControl* parent, unsigned name, RGBAi colour)
      : CRenderControl(parent, name), _colour(colour) {}
  void Paint() override { CRenderEngine::Get()->DrawRect(GetDrawRect(), _colour); }

 private:
  RGBAi _colour;
};

// Three documents, the second current; the third is modified and its long name fades.
class DocumentTabs : public CRenderTabCtrl {
 public:
  DocumentTabs(CRenderControl* parent, unsigned startOffset)
      : CRenderTabCtrl(parent, 829, QStringLiteral("File_Fold_Corner_Fill.png"), startOffset) {}
  unsigned GetTabCount() override { return 3; }
  // The index is not checked, so it must stay below GetTabCount(); a new tab needs both a name
  // here and a higher count there. The suffix is written for index 2 only, and for the others it
  // keeps what the caller passed in.
  void GetItemString(unsigned index, QString& name, QString& suffix, int& reserved) override {
    static const char* const names[] = {"New_1", "Walk_cycle.pom", "Character_rig_with_every_controller.pom"};
    name = QString::fromLatin1(names[index]);
    if (index == 2) suffix = QStringLiteral("*");
    reserved = 20;
  }
  void OnTabClicked(unsigned) override {}
  // Counted from zero, so 1 selects "Walk_cycle.pom". Clicks are ignored, which keeps the
  // selection fixed.
  unsigned GetSel() override { return 1; }
};

enum class State { Idle, Hovered, Pushed, Disabled };

void Apply(CRenderButton* button, State state) {
  switch (state) {
    case State::Idle:
      break;
    case State::Hovered:
      // A move event handed straight to the button stands in for a real pointer over it.
      button->MouseMove(0, QPoint(), 0);
      break;
    case State::Pushed:
      button->SetBehavior(new PushedBehavior(button));
      break;
    case State::Disabled:
      button->EnableWindow(false);
      break;
  }
}

// Adds one line of the grid: a label, then one button per state. The factory runs four times
// because a state stays with the button it was applied to. The row's height is not reported back,
// so the caller has to leave enough room before the next y.
void Row(CRenderControl* root, CRenderingFont* font, int y, const QString& label,
         const std::function<CRenderButton*(CRenderControl*)>& make) {
  auto* text = new CRenderText(root, 0, label, font, E::colorText, 0);
  text->ModifyStyle(CRenderText::StyleTransparent, 0);
  text->MoveWindow(10, y + 4);
  // The order must match the column heads in DrawButtons, which are a separate list.
  const State states[] = {State::Idle, State::Hovered, State::Pushed, State::Disabled};
  for (int i = 0; i < 4; ++i) {
    CRenderButton* button = make(root);
    // The left edges are 190, 260, 330 and 400, the same formula as for the heads; change both
    // together. A button wider than 70 would run into the next column.
    button->MoveWindow(190 + i * 70, y);
    Apply(button, states[i]);
  }
}

}  // namespace

void DrawButtons(CSandboxHost& host) {
  CRenderEngine* engine = CRenderEngine::Get();
  // Owns the fonts until the function returns. Indexes 3 and 4 are used below without a check, so
  // at least five are needed.
  const std::vector<std::unique_ptr<CRenderingFont>> fonts = host.BeginInterfaceScene();
  CRenderingFont* text = fonts[3].get();
  {
    // The block ends this host, and its use of the fonts, before the second host is made.
    CControlHost controls;
    CRenderControlRoot* root = controls.GetRoot();

    auto* tabs = new DocumentTabs(root, 10);
    tabs->SetLocalRect(QRectangle(0, 0, host.Width() - 1, CRenderEngine::TabHeight - 1));

    // Column heads and one row per variant: idle, hovered, pushed, disabled.
    const char* const heads[] = {"idle", "hovered", "pushed", "disabled"};
    for (int i = 0; i < 4; ++i) {
      auto* head = new CRenderText(root, 0, QString::fromLatin1(heads[i]), fonts[4].get(), E::colorText, 0);
      head->ModifyStyle(CRenderText::StyleTransparent, 0);
      head->MoveWindow(190 + i * 70, 40);
    }
    int y = 60;
    const QString icon = QStringLiteral("Hide_UI_Return.png");
    Row(root, text, y, QStringLiteral("Bitmap"), [&](CRenderControl* p) {
      return new CRenderButtonBitmap(p, 1, icon, QStringLiteral("Win_Close.png"),
                                     QStringLiteral("maximize.png"), QString());
    });
    // y is raised before the row is placed, so each step is the room left for the row above:
    // Bitmap sits at 60, this one at 116, and the last row ends up at 384.
    Row(root, text, y += 56, QStringLiteral("Icon box"), [&](CRenderControl* p) {
      return new CRenderButtonStampBox(p, 1, icon, QStringLiteral("close.png"));
    });
    Row(root, text, y += 56, QStringLiteral("Icon box, beta"),
        [&](CRenderControl* p) { return new CRenderButtonStampBoxBeta(p, 1, icon, QString()); });
    Row(root, text, y += 56, QStringLiteral("Delete (red aux)"), [&](CRenderControl* p) {
      return new CRenderButtonStampBoxRedAux(p, 1, icon, QStringLiteral("close.png"));
    });
    Row(root, text, y += 56, QStringLiteral("Stamp"), [&](CRenderControl* p) {
      return new CRenderButtonStamp(p, 1, QStringLiteral("Win_Close.png"), QString());
    });
    Row(root, text, y += 30, QStringLiteral("Text"),
        [&](CRenderControl* p) { return new CRenderButtonText(p, 1, QStringLiteral("Apply")); });
    Row(root, text, y += 30, QStringLiteral("Switch"),
        [&](CRenderControl* p) { return new CRenderButtonSwitch(p, 1, icon); });
    // The picture name is meant to match nothing, to show what the box draws without its icon.
    Row(root, text, y += 40, QStringLiteral("Missing image"), [&](CRenderControl* p) {
      return new CRenderButtonStampBox(p, 1, QStringLiteral("NoSuchIcon.png"), QString());
    });

    // A link (hovered and not), a frame, an image and a missing one, a title bar.
    auto* link =
        new CRenderText(root, 0, QStringLiteral("Open the manual"), text, E::colorText, E::colorHighlight, 0);
    link->ModifyStyle(CRenderText::StyleTransparent | CRenderText::StyleLink, 0);
    link->MoveWindow(520, 60);
    auto* hovered =
        new CRenderText(root, 0, QStringLiteral("Hovered link"), text, E::colorText, E::colorHighlight, 0);
    hovered->ModifyStyle(CRenderText::StyleTransparent | CRenderText::StyleLink, 0);
    hovered->MoveWindow(520, 84);
    // Same forced hover as in Apply, here for a text link.
    hovered->MouseMove(0, QPoint(), 0);
    // Keeps its default style, unlike the other texts here, which are given StyleTransparent.
    auto* label = new CRenderText(root, 0, QStringLiteral("Filled label"), text, E::colorText, 0);
    label->MoveWindow(700, 60);
    auto* frame = new CRenderFrame(root, 0);
    frame->SetLocalRect(QRectangle(520, 116, 679, 175));
    auto* image = new CRenderStaticImage(root, 0, QStringLiteral("Timeline_SpSw_Warning.png"));
    image->MoveWindow(700, 116);
    auto* missing = new CRenderStaticImage(root, 0, QStringLiteral("NoSuchPicture.png"));
    missing->MoveWindow(740, 116);
    auto* title = new CRenderTitleBar(root, 0, QStringLiteral("TITLE BAR"));
    title->MoveWindow(790, 150);

    // A tool dialog's size bar with its grip.
    auto* dialog = new Panel(root, 371, E::colorDropListTop);
    dialog->SetLocalRect(QRectangle(520, 200, 520 + CRenderEngine::ControlWindowWidth - 1, 279));
    auto* bar = new CRenderSizeBar(dialog, 471, 372);
    bar->MoveWindow(0, 40);

    // A message box with OK and Cancel, and the data-privacy notice.
    auto* box = new CRenderMsgBox(root, QStringLiteral("Save the changes to the scene?"), 0, 0, false);
    box->MoveWindow(10, 560);
    auto* consent = new CUserDataConsentMsgBox(root, CLocalString(802), CRenderMsgBox::FlagNoCancel, 0);
    // The box has its size once constructed, so it is read back to place the box 10 from the right
    // and bottom edges. With a host 1000 wide and a box 300 wide, x is 690 and the box ends at
    // 990.
    const QRectangle area = consent->GetLocalRect();
    consent->MoveWindow(host.Width() - area.Width() - 10, host.Height() - area.Height() - 10);

    // Comes after every control has been placed and given its state, so one refresh covers the
    // whole tree before it is drawn.
    root->RefreshAll();
    host.BeginFrame();
    engine->SetColor(CRenderEngine::_colorReset);
    root->Render();
  }
  {
    // The HUD-back button shows only while the HUD is hidden.
    CControlHost hudless;
    hudless.SetShowHUD(false);
    new CRenderButtonToggleHUDBack(hudless.GetRoot(), 0, QStringLiteral("Hide_UI_Return.png"));
    host.BeginFrame();
    engine->SetColor(CRenderEngine::_colorReset);
    hudless.GetRoot()->Render();
  }
  // Both hosts are gone by this point, so no control of this scene is left when the shared
  // services and the draw engine are let go.
  CHostServices::Reset();
  E::Release();
}

}  // namespace sandbox
