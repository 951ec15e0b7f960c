/*
 * Builds and runs the column of curve-editor buttons in the time bar, and switches the pictures of
 * a play button. The column follows the dialog manager's current scene through a reference proxy,
 * so a change of scene, or of one of three scene members, sets again which buttons are shown.
 * Refreshing reads the state of the curve editor, found by name under the root control, into the
 * tangent buttons. Clicks arrive as text numbers and either run a command here or go on to that
 * editor. The play switch keeps its state in the general preferences and picks its picture pair
 * from there at each refresh.
 */
#include "animeditors/TimelineButtons.h"

#include "animeditors/Curveboard.h"
#include "animeditors/TimelineActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/CurveboardPreferences.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/buttons/RenderButtonBehavior.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/pages/PreferencesDialog.h"

#include <QString>

#include <algorithm>

namespace {

// The time area behind the column (opaque black) and the highlight of the selected tangent type.
constexpr RGBAi kTimeAreaColor{0, 0, 0, 255};
// Draw colour of the tangent buttons whose type is not the selected one.
constexpr RGBAi kNoHighlight{0, 0, 0, 0};

// The text number becomes the button's name, and OnMenuButtonClicked switches on the same number.
struct ButtonSpec {
  const char* image;
  unsigned text;
};

// Rows stand in the order of the Button enum, because the constructor reads them by button index.
// A row out of place would give a button another's picture and click number.
const ButtonSpec kButtons[CRenderButtonCurves::ButtonCount] = {
    {"CurveBoard_But_FOCUS_ANIMATION.png", CRenderButtonCurves::TextFrameAll},
    {"CurveBoard_But_FOCUS_SELECTION.png", CRenderButtonCurves::TextFrameSelection},
    {"CurveBoard_But_STEP.png", CRenderButtonCurves::TextStepped},
    {"CurveBoard_But_LINEAR.png", CRenderButtonCurves::TextLinear},
    {"CurveBoard_But_SPLINE.png", CRenderButtonCurves::TextSpline},
    {"CurveBoard_But_SPLINE_AUTO.png", CRenderButtonCurves::TextAuto},
    {"CurveBoard_But_SPLINE_CLAMPED.png", CRenderButtonCurves::TextClamped},
    {"CurveBoard_But_IK.png", CRenderButtonCurves::TextAutoIK},
    {"CurveBoard_But_PREFERENCES.png", CRenderButtonCurves::TextPreferences},
    {"CurveBoard_But_HELP.png", CRenderButtonCurves::TextHelp},
    {"CurveBoard_But_OPEN.png", CRenderButtonCurves::TextOpen},
    {"CurveBoard_But_CLOSE.png", CRenderButtonCurves::TextClose},
};

// Tangent types of buttons 2 to 7.
constexpr int kTangentTypes[6] = {5, 1, 0, 2, 3, 4};

// The open and close buttons offer the curve editor's toggle command's shortcut in their tooltip.
class CToggleCurveboardShortcutBehavior : public CRenderButtonBehavior {
 public:
  using CRenderButtonBehavior::CRenderButtonBehavior;
  const CUserActionInfoBase* GetRelatedShortcuttableAction() override {
    return &CActionToggleCurveboard::ActionInfo;
  }
};

// Returns the manager's reference itself rather than the scene in it, so that the proxy can follow
// it to another scene. Null without a dialog manager.
CReference<CDataObject>* CurrentSceneReference() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? manager->GetCurrentSceneReference() : nullptr;
}

}  // namespace

CRenderButtonCurves::CRenderButtonCurves(CRenderControl* parent, const CLocalString& name,
                                         const QString& image, const QString&)
    : CRenderControl(parent, name) {
  ModifyStyle(StyleDisabled, 0);
  const float half = CRenderEngine::ResourcesScale * 0.5f;
  _image = controlpaint::LoadImage(QString(image).arg(QString()), half);

  for (int k = 0; k < ButtonCount; ++k) {
    auto* button = new CRenderButtonStamp(this, CLocalString(kButtons[k].text),
                                          QString::fromLatin1(kButtons[k].image), QString());
    button->ModifyStyle(CRenderButtonStamp::StyleFramed, 0);
    button->Show(false);
    _buttons[static_cast<size_t>(k)] = button;
  }
  // Provisional: ApplyVisibility at the end of the constructor sets the shown state of all the
  // buttons.
  _buttons[ButtonClose]->Show(true);
  _buttons[ButtonOpen]->SetBehavior(new CToggleCurveboardShortcutBehavior(_buttons[ButtonOpen]));
  _buttons[ButtonClose]->SetBehavior(new CToggleCurveboardShortcutBehavior(_buttons[ButtonClose]));

  // The column, top to bottom; the open and close buttons share the last place.
  const int imageWidth = _image ? _image->width : 0;
  const int imageHeight = _image ? _image->height : 0;
  int y = 0;
  for (int k = 0; k < ButtonCount; ++k) {
    CRenderButtonStamp* button = _buttons[static_cast<size_t>(k)];
    // The auto button takes no height, so the clamped button comes directly below the spline one.
    // Its slot in the array stays, which keeps the indices and the tangent table aligned.
    if (k == ButtonAuto) {
      button->ResizeWindow(0, 0);
      continue;
    }
    const int height = button->GetLocalRect().Height();
    // Aligns the button with the right edge of the picture.
    button->MoveWindow(imageWidth - button->GetLocalRect().Width(), y);
    // The tangent group is set apart by an extra offset. With buttons 20 high, a gap of 6 and an
    // offset of 10, the first three tops are 0, 26 and 62. The open button does not advance y, so
    // the close button lands on the same place.
    if (k == ButtonFrameSelection)
      y += CRenderEngine::TimeLineButtonVerticalOffset + height + CRenderEngine::TimeLineButtonVerticalGap;
    else if (k < ButtonOpen)
      y += height + CRenderEngine::TimeLineButtonVerticalGap;
  }
  // Here y is the top of the shared open and close place, so the picture, painted at the bottom of
  // the column, starts level with those two buttons.
  ResizeWindow(imageWidth, y + imageHeight);

  CReference<CDataObject>* scene = CurrentSceneReference();
  // Must exist before ApplyVisibility runs: without the proxy GetScene returns null and only the
  // open button would show.
  _sceneProxy = std::make_unique<CRefProxy<CReference<CDataObject>>>(this, scene);
  ApplyVisibility();
}

CRenderButtonCurves::~CRenderButtonCurves() = default;

// For example, index 2 gives type 5 and index 6 gives type 3.
int CRenderButtonCurves::TangentTypeOf(int index) {
  return index >= ButtonStepped && index <= ButtonAutoIK ? kTangentTypes[index - ButtonStepped] : -1;
}

CScene* CRenderButtonCurves::GetScene() const {
  return _sceneProxy ? scenedocument::AsScene(_sceneProxy->Get()) : nullptr;
}

void CRenderButtonCurves::ApplyVisibility() {
  const CScene* scene = GetScene();
  const bool shown = scene && scene->CurveboardToDisplay();
  // With the editor shown, the comparison is false for the open button alone; otherwise it is true
  // for that button alone. No scene counts as not shown.
  for (int k = 0; k < ButtonCount; ++k) _buttons[static_cast<size_t>(k)]->Show(shown != (k == ButtonOpen));
  Invalidate();
}

void CRenderButtonCurves::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  // The switch decides, and so do the layout and the context, which can force or forbid the editor.
  const bool decides = name == CScene::__CurveboardForeground || name == CScene::__LayoutIndex ||
                       name == CScene::__InterfaceContextIndex;
  // Changes reported for an object other than the followed scene are ignored.
  if (decides && target == GetScene()) ApplyVisibility();
}

void CRenderButtonCurves::OnProxyTargetChanged(const CRefProxyBase*) {
  ApplyVisibility();
}

void CRenderButtonCurves::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !_image) return;
  const QRectangle rect = GetDrawRect();
  const int imageHeight = _image->height;
  // The rectangle includes its last row, hence the + 1: with bottom 99 and a picture 30 high, it
  // covers rows 70 to 99.
  const QRectangle bottom(rect.left, rect.bottom - imageHeight + 1, rect.right, rect.bottom);
  controlpaint::DrawTextureTinted(_image, bottom, kTimeAreaColor);
  const CScene* scene = GetScene();
  if (scene && scene->CurveboardToDisplay() && bottom.top > rect.top && imageHeight > 0) {
    // Above the picture the column continues with the picture's first row, stretched.
    CShaderManager* shaders = CShaderManager::Get();
    CShaderProgram* program = shaders ? shaders->GetProgram(CShaderManager::DrawAlpha) : nullptr;
    if (program) program->Activate();
    engine->SetTexture(0, _image->textureId);
    engine->SetColor(kTimeAreaColor);
    // The last value is the height of one picture row in texture coordinates, 0.025 for a picture
    // 40 high. The test on imageHeight above keeps this division valid.
    engine->DrawRectUV(QRectangle(rect.left, rect.top, rect.right, bottom.top - 1), 0.f, 1.f, 0.f,
                       1.f / static_cast<float>(imageHeight));
    if (program) program->Deactivate();
  }
  // Clears the texture and colour set here, so that later drawing does not inherit them.
  engine->SetTexture(0, 0);
  engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderButtonCurves::OnRefresh() {
  CRenderControl::OnRefresh();
  const CScene* scene = GetScene();
  // Set before the early return below, since this button is the one shown while the editor is not.
  _buttons[ButtonOpen]->EnableWindow(!(scene && scene->CurveboardForbidden()));
  CRenderControl* root = GetRoot();
  auto* editor = dynamic_cast<CCurveboard*>(root ? root->GetChild(CLocalString(CurveboardName)) : nullptr);
  // Without a visible editor there is no selection to read, so the tangent and close buttons keep
  // their last state.
  if (!editor || !editor->IsVisible()) return;
  // Bit n of the mask stands for tangent type n.
  const uint32_t applicable = editor->GetApplicableTangentTypeMask();
  const int selected = editor->GetSelectedTangentType();
  for (int k = ButtonStepped; k <= ButtonAutoIK; ++k) {
    CRenderButtonStamp* button = _buttons[static_cast<size_t>(k)];
    const int type = TangentTypeOf(k);
    // The loop covers tangent buttons only, so type is 0 to 5 and the shift is valid. A mask of 34
    // (bits 1 and 5) enables linear and stepped. A selected value of -2 disables them all,
    // whatever the mask.
    button->EnableWindow((applicable & (1u << type)) != 0 && selected != -2);
    button->SetDrawColor(type == selected ? CInterfaceDrawEngine::colorHighlight : kNoHighlight);
  }
  // Has to follow the loop, which may have enabled this button through bit 2 of the mask.
  _buttons[ButtonAuto]->EnableWindow(false);
  _buttons[ButtonClose]->EnableWindow(!(scene && scene->CurveboardForced()));
}

void CRenderButtonCurves::OnMenuButtonClicked(unsigned id) {
  switch (id) {
    case TextPreferences: {
      CPreferences* preferences = CPreferences::GetOrNot();
      CDataObject* node =
          preferences ? preferences->GetPrefNodeOfClass(CCurveboardPreferences::ClassReg()) : nullptr;
      OpenPreferencesOnNode(GetRoot(), node);
      return;
    }
    case TextOpen:
    case TextClose:
      // Both buttons run the same toggle. The buttons are not switched here: that follows when the
      // scene reports its changed member to OnRefValueChanged.
      CUserActionManager::Get()->ExecuteAction(CActionToggleCurveboard::ActionInfo,
                                               CParamList(1, new CParameterDirect<CScene*>(GetScene())),
                                               nullptr);
      return;
    case TextHelp:
      CWebPages::Open(CWebPages::BaseAddress() + QStringLiteral("/manual/curveboard"));
      return;
    default:
      break;
  }
  // The remaining numbers, framing and tangent types, go unchanged to the curve editor; without
  // one the click does nothing.
  CRenderControl* root = GetRoot();
  if (CRenderControl* editor = root ? root->GetChild(CLocalString(CurveboardName)) : nullptr)
    editor->OnMenuButtonClicked(id);
}

// ---- Play buttons ----

CRenderButtonPlay::CRenderButtonPlay(int playMode, CRenderControl* parent, const CLocalString& name,
                                     const QString& image, const QString& pushedImage)
    : CRenderButtonStamp(parent, name, image, pushedImage), _playMode(playMode) {}

CRenderButtonPlaySwitch::CRenderButtonPlaySwitch(int playMode, CRenderControl* parent,
                                                 const CLocalString& name, const QString& image,
                                                 const QString& pushedImage, const QString& secondImage,
                                                 const QString& secondPushedImage)
    : CRenderButtonPlay(playMode, parent, name, image, pushedImage) {
  // Keeps the pictures loaded by the base constructor, because ShowPair later replaces them in the
  // button.
  _pairs[0] = {GetTexture(), GetPushedTexture()};
  const float half = CRenderEngine::ResourcesScale * 0.5f;
  _pairs[1][0] = controlpaint::LoadImage(secondImage, half);
  if (!pushedImage.isEmpty()) _pairs[1][1] = controlpaint::LoadImage(secondPushedImage, half);
}

void CRenderButtonPlaySwitch::ShowPair(int pair) {
  _shownPair = pair;
  const auto& textures = _pairs[static_cast<size_t>(pair)];
  SetTextures(textures[0], textures[1]);
}

void CRenderButtonPlaySwitch::OnRButtonUp(unsigned, QPoint, unsigned) {
  // The mode can't be switched while this button's own play mode is running.
  if (IsPushed()) return;
  CPreferences* preferences = CPreferences::GetOrNot();
  CGeneralPreferences* general = preferences ? preferences->GetPrefNode<CGeneralPreferences>() : nullptr;
  if (!general) return;
  CAccessor<CMemberStructAtom<uint8_t>> mode(general, CGeneralPreferences::__PlayAnimMode);
  // Any nonzero mode becomes 0, and 0 becomes 1. The picture pair is not changed here but at the
  // next OnRefresh.
  mode.Value() = mode.Value() ? 0 : 1;
  Invalidate();
}

void CRenderButtonPlaySwitch::OnRefresh() {
  CRenderButtonPlay::OnRefresh();
  CPreferences* preferences = CPreferences::GetOrNot();
  const CGeneralPreferences* general =
      preferences ? preferences->GetPrefNode<CGeneralPreferences>() : nullptr;
  // Only mode 1 takes the second pair; any other value, or missing preferences, falls back to the
  // first.
  ShowPair(general && general->GetPlayAnimMode() == 1 ? 1 : 0);
}
