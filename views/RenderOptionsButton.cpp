#include "views/RenderOptionsButton.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/PreferenceNode.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/FileObject.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/CameraBase.h"
#include "scene/Scene.h"
#include "scene/SceneViewActions.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/ContextMenuCallback.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/RenderDialog.h"
#include "ui/pages/PreferencesDialog.h"
#include "views/ViewCameraActions.h"
#include "views/ViewDisplayActions.h"

#include <algorithm>

namespace {

constexpr int kTextFont = 3;
// The space under the entries that the options button takes when the menu pops up from it.
constexpr int kButtonClearance = 15;

using viewdisplay::CurrentScene;
using viewdisplay::FocusedCamera;

// Sizes a menu button to its image loaded at half the interface resource scale (the button's own
// constructor sized it at the full scale); without the image, to half its current size.
void SizeToHalfScaleImage(CRenderControl* button, const QString& image) {
  if (const InterfaceTexture* texture =
          controlpaint::LoadImage(image, CRenderEngine::ResourcesScale * 0.5f)) {
    button->ResizeWindow(texture->width, texture->height);
    return;
  }
  const QRectangle rect = button->GetLocalRect();
  button->ResizeWindow(std::max((rect.Width() + 1) / 2, 1), std::max((rect.Height() + 1) / 2, 1));
}

struct SettingsButton {
  unsigned text;
  const char* image;
  uint32_t flag;
  const CUserActionInfoBase* command;
  bool inversed;
};

struct LayoutButton {
  unsigned text;
  const char* pattern;
};

// Lays `controls` out left to right at y from `offset`, `gap` apart, and gives the row's width as
// the menu counts it: up to the last right edge plus the gap and the offset, less both margins.
void LayRow(const std::vector<CRenderControl*>& controls, int y, int offset, int gap, int margin, int& width,
            int& spacing) {
  int x = offset;
  int right = offset;
  for (CRenderControl* control : controls) {
    control->MoveWindow(x, y);
    right = x + control->GetLocalRect().Width();
    x = right + gap;
  }
  width = right + gap + offset - 2 * margin;
  spacing = gap;
}

}  // namespace

// The adapter of the options button's menu, which the button can silence when it goes before its
// menu (host teardown), so the menu's going is never told to a deleted button.
class CRenderOptionsButton::CMenuCallback : public CContextMenuCallback<CRenderOptionsButton> {
 public:
  explicit CMenuCallback(CRenderOptionsButton* owner) : CContextMenuCallback<CRenderOptionsButton>(owner) {}
  ~CMenuCallback() override {
    // Deleted with its menu: a button still listening forgets it.
    if (_owner && _owner->_callback == this) _owner->_callback = nullptr;
  }
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) override {
    if (_owner) _owner->OnContextMenuClicked(context, index, id, userData);
  }
  void Forget() { _owner = nullptr; }
};

const unsigned CRenderOptionsButton::MenuEntries[] = {
    0x20000387u,
    0x10000388u,
    CContextMenu::EntrySeparator,
    0x20000377u,
    0x1000037Bu,
    CContextMenu::EntrySpace,
    0x1000037Du,
    CContextMenu::EntrySeparator,
    0x2000037Eu,
    0x10000384u,
    CContextMenu::EntrySeparator,
    0x0400038Cu,
    0x0000039Du,
    0x00000370u,
    0u,
};

CRenderOptionsButton::CRenderOptionsButton(CRenderControl* parent)
    : CRenderButtonBitmap(parent, CLocalString(NameText), QStringLiteral("Mode_Render_But.png"),
                          QStringLiteral("Mode_Render_But_Act.png"),
                          QStringLiteral("Mode_Render_But_Focus.png"), QString()) {
  const QRectangle rect = GetLocalRect();
  ResizeWindow((rect.Width() + 1) / 2, (rect.Height() + 1) / 2);
  OnMainWindowResize(CHostServices::GetClientRect());
}

CRenderOptionsButton::~CRenderOptionsButton() {
  if (_callback) _callback->Forget();
}

bool CRenderOptionsButton::OnClicked(QPoint point) {
  if (_menuOpen) {
    // The press itself closed the menu (the host closes pop-ups the pointer is not over).
    _menuOpen = false;
    if (_menu) _menu->Close();
    Invalidate();
    return false;
  }
  _callback = new CMenuCallback(this);
  auto* menu = new CRenderOptionsMenu(_callback, this);
  _menu = menu;
  const QRectangle rect = GetWindowRect();
  menu->Open(QPoint(rect.left, rect.top), nullptr);
  BringToFront();
  _menuOpen = true;
  Invalidate();
  return CRenderButtonBitmap::OnClicked(point);
}

void CRenderOptionsButton::OnMainWindowResize(QRectangle const& client) {
  const QRectangle rect = GetLocalRect();
  MoveWindow(0, client.bottom - (rect.bottom - rect.top));
}

void CRenderOptionsButton::OnContextMenuClicked(unsigned, unsigned index, unsigned id, void*) {
  if (index == 0xFFFFFFFFu) {
    // The menu goes. A press on this button closes it too: the mark then stays for OnClicked,
    // which only clears it, so that the press opens no second menu. Any other way of closing
    // (a choice, a press elsewhere) clears the mark, so the next press opens the menu again.
    _menu = nullptr;
    if (_callback) _callback->Forget();
    _callback = nullptr;
    const CControlHost* host = GetHost();
    if (!host || host->GetHover() != this) _menuOpen = false;
    Invalidate();
    return;
  }
  _menuOpen = false;
  Invalidate();
  if (id == EntryShortcuts) {
    // The shortcut editor lives above the views: it is found through its registration, and one
    // editor at a time is open.
    if (CDialogRegBase* registration = CDialogRegBase::FindByClassName(QStringLiteral("CShortcutDialog"))) {
      CDialogManager* dialogs = CDialogManager::GetOrNot();
      CRenderDialog* open = dialogs ? dialogs->FindDialog(registration) : nullptr;
      if (!open) open = registration->CreateDialog(GetRoot());
      if (open) open->SetFocus();
    }
    return;
  }
  if (id == EntryPreferences) {
    // The window shows the page of the first preference node of the preferences document that
    // has one (nodes without a page cannot be shown).
    CPreferencesDialog* dialog = OpenPreferencesDialog(GetRoot());
    CPreferences* preferences = CPreferences::GetOrNot();
    CFileObject* document = preferences ? preferences->GetDocument() : nullptr;
    const std::vector<CPreferenceNode*> pages = dialog->GetNavigationNodes();
    if (document) {
      for (CDataObject* child : document->GetChildren()) {
        auto* node = dynamic_cast<CPreferenceNode*>(child);
        if (node && std::find(pages.begin(), pages.end(), node) != pages.end()) {
          dialog->SetActivePreferences(node);
          break;
        }
      }
    }
  }
}

// Menu ---------------------------------------------------------------------------------------------

CRenderOptionsMenu::CRenderOptionsMenu(CContextMenuCallbackBase* callback, CRenderControl* button)
    : CContextMenu(callback, CRenderOptionsButton::MenuEntries, 0,
                   static_cast<unsigned>(2 * CHostServices::GetFontHeight(kTextFont)), 0,
                   static_cast<unsigned>(button->GetLocalRect().Height() + kButtonClearance)) {}

CRenderControl* CRenderOptionsMenu::CreateEntryControls(unsigned id, int y, int& width,
                                                        std::vector<CRenderControl*>& controls,
                                                        int& spacing) {
  const int margin = static_cast<int>(GetLeftMargin());
  if (id == CRenderOptionsButton::RowLayouts) {
    static const LayoutButton kLayouts[] = {
        {900, "Render_View_SINGLE%1.png"},
        {901, "Render_View_TWO%2.png"},
        {902, "Render_View_TWOCURVE%3.png"},
        {899, "Render_View_FOUR%4.png"},
    };
    CScene* scene = CurrentScene();
    for (uint8_t i = 0; i < 4; ++i)
      controls.push_back(new CRenderSettingsLayoutButton(this, kLayouts[i].text,
                                                         QString::fromLatin1(kLayouts[i].pattern), i, scene));
    LayRow(controls, y, CRenderEngine::SettingsLayoutButtonsOffset, CRenderEngine::SettingsLayoutButtonsGap,
           margin, width, spacing);
    return controls.front();
  }

  std::vector<SettingsButton> row;
  int offset = CRenderEngine::SettingsCharacterButtonsOffset;
  int gap = CRenderEngine::SettingsCharacterButtonsGap;
  switch (id) {
    case CRenderOptionsButton::RowShading:
      row = {
          {907, "Render_Shading_WIREFRAME.png", CCameraBase::RenderWireframe,
           &CActionToggleWireframe::ActionInfo, false},
          {904, "Render_Shading_TEXTURED.png", CCameraBase::RenderTextured,
           &CActionToggleTextured::ActionInfo, false},
          {906, "Render_Shading_UNTEXTURED.png", CCameraBase::RenderUntextured,
           &CActionToggleUntextured::ActionInfo, false},
          {905, "Render_Shading_Unlit.png", CCameraBase::RenderUnlit, &CActionToggleUnlit::ActionInfo, true}};
      offset = CRenderEngine::SettingsShadingButtonsOffset;
      gap = CRenderEngine::SettingsShadingButtonsGap;
      break;
    case CRenderOptionsButton::RowDecorationsJoints:
      row = {
          {891, "Render_Char_JOINTS.png", CCameraBase::RenderJoints, &CActionToggleJoints::ActionInfo, false},
          {890, "Render_Char_HIDDEN_BONES.png", CCameraBase::RenderHiddenBones,
           &CActionToggleHiddenBones::ActionInfo, false},
          {892, "Render_Char_PIVOTS.png", CCameraBase::RenderPivots, &CActionTogglePivots::ActionInfo,
           false}};
      break;
    case CRenderOptionsButton::RowDecorationsDisplay:
      row = {{893, "Render_Skin.png", CCameraBase::RenderSkinning, &CActionToggleSkinning::ActionInfo, false},
             {888, "Render_BShape.png", CCameraBase::RenderBlendshapeZones,
              &CActionToggleBlendshapeInteractiveZones::ActionInfo, false},
             {889, "Render_Char_GRID.png", CCameraBase::RenderGrid, &CActionToggleGrid::ActionInfo, false}};
      break;
    default:
      return nullptr;
  }
  CCameraBase* camera = FocusedCamera();
  for (const SettingsButton& b : row) {
    const QString image = QString::fromLatin1(b.image);
    CRenderSettingsShadingToggle* button;
    if (b.inversed)
      button = new CRenderSettingsShadingToggleInversed(this, b.text, image, camera, b.flag, *b.command);
    else if (id == CRenderOptionsButton::RowShading)
      button = new CRenderSettingsShadingToggle(this, b.text, image, camera, b.flag, *b.command);
    else
      button = new CRenderSettingsCharacterButton(this, b.text, image, camera, b.flag, *b.command);
    controls.push_back(button);
  }
  LayRow(controls, y, offset, gap, margin, width, spacing);
  // The row's height is that of its control named like the row (the menu finds it by name).
  if (CRenderControl* named = GetChild(CLocalString(id))) return named;
  return controls.front();
}

const CUserActionInfoBase* CRenderOptionsMenu::WiredAction(unsigned id) {
  switch (id) {
    case 908:
      return &CActionToggleHUD::ActionInfo;
    case 911:
      return &CActionSetCameraBack::ActionInfo;
    case 912:
      return &CActionSetCameraBottom::ActionInfo;
    case 914:
      return &CActionSetCameraFront::ActionInfo;
    case 915:
      return &CActionSetCameraLeft::ActionInfo;
    case 916:
      return &CActionSetCameraPerspective::ActionInfo;
    case 918:
      return &CActionSetCameraRight::ActionInfo;
    case 921:
      return &CActionSetCameraTop::ActionInfo;
    default:
      return nullptr;
  }
}

void CRenderOptionsMenu::WireEntryButton(unsigned id, CRenderButtonTextInContextMenu* button) {
  if (const CUserActionInfoBase* action = WiredAction(id)) button->SetActionInfo(action);
}

void CRenderOptionsMenu::Init() {
  CContextMenu::Init();
  if (_centred) return;
  _centred = true;
  // The content keeps its layout, centred in the menu's fixed width.
  const QRectangle rect = GetLocalRect();
  const int shift = (CRenderEngine::LogoButtonMenuWidth - rect.Width()) / 2;
  ResizeWindow(CRenderEngine::LogoButtonMenuWidth, rect.Height());
  for (CRenderControl* child : GetChildren()) {
    const QRectangle local = child->GetLocalRect();
    child->MoveWindow(local.left + shift, local.top);
  }
  SetLeftMargin(static_cast<unsigned>(std::max(0, static_cast<int>(GetLeftMargin()) + shift)));
}

// Shading and decoration buttons ------------------------------------------------------------------

CRenderSettingsShadingToggle::CRenderSettingsShadingToggle(CRenderControl* parent, unsigned textId,
                                                           const QString& image, CCameraBase* camera,
                                                           uint32_t flag, const CUserActionInfoBase& command)
    : CRenderButtonStampBox(parent, CLocalString(textId), image, QString()), _camera(this), _flag(flag) {
  _camera = camera;
  SetActionInfo(&command);
  SizeToHalfScaleImage(this, image);
  OnRefresh();
}

bool CRenderSettingsShadingToggle::FlagSet() {
  const CCameraBase* camera = _camera.Get();
  return camera && (camera->GetRenderFlags() & _flag) != 0;
}

bool CRenderSettingsShadingToggle::IsPushed() {
  return FlagSet();
}

bool CRenderSettingsShadingToggleInversed::IsPushed() {
  return GetCamera() && !FlagSet();
}

void CRenderSettingsShadingToggle::OnRefValueChanged(const CDataObject*, const CAtom&) {
  Invalidate();
}

void CRenderSettingsShadingToggle::OnRefDeleted(CReferenceBase*, CDataObject*) {
  Invalidate();
}

// Layout buttons ------------------------------------------------------------------------------------

QString CRenderSettingsLayoutButton::NormalImage(const QString& pattern) {
  return pattern.arg(QString());
}

QString CRenderSettingsLayoutButton::PushedImage(const QString& pattern) {
  return pattern.arg(QStringLiteral("_Act"));
}

CRenderSettingsLayoutButton::CRenderSettingsLayoutButton(CRenderControl* parent, unsigned textId,
                                                         const QString& pattern, uint8_t layout,
                                                         CScene* scene)
    : CRenderButtonStamp(parent, CLocalString(textId), NormalImage(pattern), PushedImage(pattern)),
      _scene(this),
      _layout(layout) {
  _scene = scene;
  ModifyStyle(StyleKeepPushedColour, 0);
}

bool CRenderSettingsLayoutButton::IsPushed() {
  const CScene* scene = _scene.Get();
  return scene && scene->GetLayoutIndex() == _layout;
}

bool CRenderSettingsLayoutButton::GetDrawColor(RGBAi& colour) {
  if (!IsPushed()) return CRenderButtonStamp::GetDrawColor(colour);
  colour = CInterfaceDrawEngine::colorHighlight;
  return true;
}

const CUserActionInfoBase* CRenderSettingsLayoutButton::GetRelatedShortcuttableAction() {
  switch (_layout) {
    case 0:
      return &CActionToggleLayoutSingleView::ActionInfo;
    case 1:
      return &CActionToggleLayout2Views::ActionInfo;
    case 2:
      return &CActionToggleLayout2ViewsCurveboard::ActionInfo;
    case 3:
      return &CActionToggleLayout4Views::ActionInfo;
    default:
      return nullptr;
  }
}

void CRenderSettingsLayoutButton::OnDrop(bool over) {
  CRenderButtonStamp::OnDrop(over);
  if (!over) return;
  CUserActionManager::Get()->ExecuteAction(
      CActionToggleLayout::ActionInfo, CParamList(1, new CParameterDirect<unsigned char>(_layout)), nullptr);
  if (auto* menu = dynamic_cast<CContextMenu*>(GetParent())) menu->Close();
}

void CRenderSettingsLayoutButton::OnRefValueChanged(const CDataObject*, const CAtom&) {
  Invalidate();
}

// The GL host makes the button when it builds its interface.
namespace {

bool InstallOptionsButton() {
  GLHostHooks().createRenderOptionsButton = [](CRenderControl* root) -> CRenderControl* {
    return new CRenderOptionsButton(root);
  };
  return true;
}

[[maybe_unused]] const bool s_installed = InstallOptionsButton();

}  // namespace
