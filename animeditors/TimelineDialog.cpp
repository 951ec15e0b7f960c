#include "animeditors/TimelineDialog.h"

#include "app/workspace/WorkspaceManager.h"
#include "audio/AudioActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/StackerKeyActions.h"
#include "animeditors/StackerSelectionActions.h"
#include "animeditors/TimelineActions.h"
#include "animeditors/TimelineButtons.h"
#include "animeditors/TimelineMenuActions.h"
#include "animeditors/TimelineMinibar.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/TimelinePreferences.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/ModelChanges.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/buttons/RenderButtonStamp.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/ContextMenuCallback.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControl.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <QApplication>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

CRenderingFont* FontOf(CCustomControlGL* mainWindow, int slot) {
  return mainWindow ? mainWindow->GetFont(slot) : CHostServices::GetFont(slot);
}

// Colours of the time bar.
constexpr RGBAi TimeAreaColor{0, 0, 0, 255};
constexpr RGBAi RowColor{55, 55, 54, 255};
constexpr RGBAi CurrentRowColor{88, 88, 86, 255};
constexpr RGBAi TickColor{153, 153, 153, 255};
constexpr RGBAi CurrentTimeColor{224, 224, 224, 255};
constexpr RGBAi EdgeLineColor{0, 0, 0, 128};

const QString WarningImage = QStringLiteral("Timeline_SpSw_Warning.png");

// Gaps after each button, then the buttons' tooltip texts.
constexpr int ButtonGaps[12] = {-21, 0, 13, 6, 6, 6, 13, 0, -3, 0, 0, 0};
constexpr unsigned ButtonTexts[12] = {705, 702, 706, 718, 716, 717, 713, 711, 715, 703, 338, 339};
const char* const ButtonImages[10] = {"CURVES",       "3D_TRAJECTORY",     "FIRST_KEY", "PREVIOUS_KEY",
                                      "PLAY_ANIM",    "PLAY_RANGE",        "NEXT_KEY",  "LAST_KEY",
                                      "PLAYER_SPEED", "APPLY_PLAYER_SPEED"};

int32_t ClampToInt(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int MainFontHeight() {
  CRenderingFont* font = CHostServices::GetFont(0);
  return font ? font->GetLineHeight() : 0;
}

int Width(const CRenderControl* control) {
  return control ? control->GetLocalRect().Width() : 0;
}

int Height(const CRenderControl* control) {
  return control ? control->GetLocalRect().Height() : 0;
}

void Run(const CUserActionInfoBase& info, const CParamList& params) {
  CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
}

void RunOnStack(const CUserActionInfoBase& info, CAnimStack* stack) {
  Run(info, CParamList(1, new CParameterDirect<CAnimStack*>(stack)));
}

QString FormatValue(int value, bool frames) {
  if (frames) return QString::number(value);
  return QString::number(double(value) / 1000.0, 'f', 3);
}

}  // namespace

const int CTimelineDialog::sTimeSteps[18] = {10,     20,     50,     100,     200,     500,
                                             1000,   2000,   5000,   10000,   20000,   50000,
                                             100000, 200000, 500000, 1000000, 2000000, 5000000};
const int CTimelineDialog::sFrameSteps[18] = {1,   2,    3,    5,    10,    20,    50,    100,    200,
                                              500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};
std::vector<unsigned> CTimelineDialog::_contextMenuEntries;

namespace {

const CDataObjectRegBase* PreferenceNode() {
  return CTimelinePreferences::ClassReg();
}

}  // namespace

CDialogReg<CTimelineDialog> CTimelineDialog::DialogReg(&PreferenceNode, 0);

CTimelineDialog::CTimelineDialog(CRenderControl* parent, CCustomControlGL* mainWindow)
    : CRenderDialog(parent, CLocalString(TitleText)),
      _mainWindow(mainWindow ? mainWindow : CCustomControlGL::GetMainFrame()) {
  ModifyDialogStyle(0x0B800000u, 0);
  if (!parent) return;  // a drawing aid without a window: no controls
  for (unsigned i = 0; i < 10; ++i) {
    const QString base = QStringLiteral("TimeLine_But_") + QString::fromLatin1(ButtonImages[i]);
    const QString image = base + QStringLiteral(".png"), pushed = base + QStringLiteral("_Pushed.png");
    const CLocalString text(ButtonTexts[i]);
    CRenderControl* button = nullptr;
    if (i == 0)
      button = new CRenderButtonCurves(this, text, base + QStringLiteral("%1.png"), pushed);
    else if (i == 4)
      button = new CRenderButtonPlaySwitch(CRenderButtonPlay::PlayAnimation, this, text, image, pushed,
                                           base + QStringLiteral("_Aux.png"),
                                           base + QStringLiteral("_Aux_Pushed.png"));
    else if (i == 5)
      button = new CRenderButtonPlay(CRenderButtonPlay::PlayTimeBarRange, this, text, image, pushed);
    else
      button = new CRenderButtonStamp(this, text, image, pushed);
    button->ModifyStyle(0x08000000u, 0);
    _buttons[i] = button;
  }
  for (unsigned i = 0; i < 10; ++i) {
    _buttonsHeight = std::max(_buttonsHeight, Height(_buttons[i]));
    if (i >= 3 && i <= 7) _centredGroupWidth += unsigned(Width(_buttons[i]) + ButtonGaps[i - 1]);
  }
  CRenderEngine::TimeLineTOP_PANEL_HEIGHT = CRenderEngine::TimeLineBUTTON_VERTICAL_GAP + _buttonsHeight;
  for (unsigned i : {1u, 8u, 9u}) {
    _buttons[i]->EnableWindow(false);
    _buttons[i]->Show(false);
  }
  static_cast<CRenderButtonStamp*>(_buttons[2])->SetActionInfo(&CActionFirstKey::ActionInfo);
  static_cast<CRenderButtonStamp*>(_buttons[3])->SetActionInfo(&CActionPreviousKey::ActionInfo);
  static_cast<CRenderButtonStamp*>(_buttons[6])->SetActionInfo(&CActionNextKey::ActionInfo);
  static_cast<CRenderButtonStamp*>(_buttons[7])->SetActionInfo(&CActionLastKey::ActionInfo);
  _buttons[10] = new CRenderButtonStamp(this, CLocalString(FocusAnimationText),
                                        QStringLiteral("MiniBar_But_ANIMATION.png"), QString());
  _buttons[11] = new CRenderButtonStamp(this, CLocalString(FocusSelectionText),
                                        QStringLiteral("MiniBar_But_SELECTION.png"), QString());
  _buttons[10]->ModifyStyle(0x08000000u, 0);
  _buttons[11]->ModifyStyle(0x08000000u, 0);
  _minibarButtonsWidth = unsigned(CRenderEngine::TimeLineMB_LEFT_BUTTON_GAP + Width(_buttons[10]) +
                                  CRenderEngine::TimeLineMB_HORZ_BUTTON_GAP + Width(_buttons[11]));
  BindPlayButtons();
  _minibar = new CTimelineMinibar(this, this);
  _scrollControl = new CRenderControl(this, CLocalString(ScrollControlText));
  _scrollControl->ModifyStyle(0x10400000u, 0);
}

CTimelineDialog::~CTimelineDialog() {
  if (_frozeWatchers) SetIKWatchersFrozen(false);
}

void CTimelineDialog::Init() {
  CRenderDialog::Init();
  _settingsButton = GetChild(CLocalString(OptionsButtonId));
  _helpButton = GetChild(CLocalString(HelpButtonId));
  const QRectangle client = CHostServices::GetClientRect();
  if (!client.IsEmpty()) UpdateSize(client);
}

QString CTimelineDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/timebar");
}

// ---- Conversions ----

void CTimelineDialog::SetScale(const CTimeBarScale& scale) {
  _scale = scale;
  _fixedScale = true;
}

int CTimelineDialog::UsableWidth(int width, int fontHeight) {
  return width - 2 * CRenderEngine::TimeLineTIME_MARGIN - CRenderEngine::TimeLineKEY_WIDTH -
         CRenderEngine::TimeLineVERT_SCROLL_BAR_GAP - fontHeight / 2;
}

int CTimelineDialog::TimeToX(int time, int first, int length, int usable, int margin) {
  if (length <= 0 || usable <= 0) return margin;
  const int64_t offset = (int64_t{time} - first) * usable + length / 2;
  const int64_t x = int64_t{margin} + offset / length;
  return static_cast<int>(std::clamp<int64_t>(x, -CTimeBarScale::MaxX, CTimeBarScale::MaxX));
}

int CTimelineDialog::XToTime(int x, int first, int length, int usable, int margin) {
  if (length <= 0 || usable <= 0) return first;
  const int64_t offset = (int64_t{x} - margin) * length + usable / 2;
  return ClampToInt(int64_t{first} + offset / usable);
}

int CTimelineDialog::RoundedTimeUnderX(int x, int first, int length, float usable, int margin) {
  if (length <= 0 || !(usable > 0.f)) return first;
  const double t = double(length) * double(float(x - margin)) / double(usable) + double(first) + 0.5;
  const int64_t time = static_cast<int64_t>(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
  return ClampToInt(std::clamp<int64_t>(time, first, int64_t{first} + length));
}

int CTimelineDialog::ChooseTickStep(const int* steps, int64_t span, int width, int minSpacing) {
  for (int i = 0; i < 17; ++i) {
    const int64_t count = span / steps[i];
    if (count == 0 || width / count > minSpacing) return steps[i];
  }
  return steps[17];
}

int CTimelineDialog::ConvertTimeToX(int time) const {
  if (_fixedScale) return _scale.ConvertTimeToX(time);
  return TimeToX(time, _first, _length, UsableWidth(GetDrawRect().Width(), MainFontHeight()),
                 CRenderEngine::TimeLineTIME_MARGIN);
}

float CTimelineDialog::ConvertTimeToXF(float time) const {
  if (_fixedScale) return _scale.ConvertTimeToXF(time);
  const float usable = float(UsableWidth(GetDrawRect().Width(), MainFontHeight()));
  if (_length <= 0 || !(usable > 0.f)) return float(CRenderEngine::TimeLineTIME_MARGIN);
  return (time - float(_first)) * usable / float(_length) + float(CRenderEngine::TimeLineTIME_MARGIN);
}

int CTimelineDialog::ConvertXToTime(int x) const {
  if (_fixedScale) {
    const float ppf = _scale.GetPixelsPerFrame();
    if (!(std::fabs(ppf) > 0.f)) return 0;
    const float origin = _scale.ConvertTimeToXF(0.f);
    return ClampToInt(static_cast<int64_t>(std::floor((float(x) - origin) / ppf + 0.5f)));
  }
  return XToTime(x, _first, _length, UsableWidth(GetDrawRect().Width(), MainFontHeight()),
                 CRenderEngine::TimeLineTIME_MARGIN);
}

float CTimelineDialog::ConvertXToTimeF(float x) const {
  if (_fixedScale) {
    const float ppf = _scale.GetPixelsPerFrame();
    return std::fabs(ppf) > 0.f ? (x - _scale.ConvertTimeToXF(0.f)) / ppf : 0.f;
  }
  const float usable = float(UsableWidth(GetDrawRect().Width(), MainFontHeight()));
  if (_length <= 0 || !(usable > 0.f)) return float(_first);
  return (x - float(CRenderEngine::TimeLineTIME_MARGIN)) * float(_length) / usable + float(_first);
}

int CTimelineDialog::TimeUnderX(int x) const {
  return RoundedTimeUnderX(x, _first, _length, float(UsableWidth(GetDrawRect().Width(), MainFontHeight())),
                           CRenderEngine::TimeLineTIME_MARGIN);
}

RGBAi CTimelineDialog::GetPickColorForStack(unsigned id) const {
  return CRenderControl::GetPickColor_(id);
}

unsigned CTimelineDialog::GetStackIdFromPickColor(const RGBAi& color) {
  return unsigned(color.r) | unsigned(color.g) << 8 | unsigned(color.b) << 16 | unsigned(color.a) << 24;
}

CRenderingFont* CTimelineDialog::GetTimeBarFont(CCustomControlGL* mainWindow) {
  return FontOf(mainWindow, TimeBarFontSlot);
}

CRenderingFont* CTimelineDialog::GetSmallFont(CCustomControlGL* mainWindow) {
  return FontOf(mainWindow, SmallFontSlot);
}

// ---- State ----

void CTimelineDialog::ReadState() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  _scene = dynamic_cast<CScene*>(manager ? manager->GetCurrentScene() : nullptr);
  _animation = dynamic_cast<CAnimation*>(manager ? manager->GetCurrentAnimation() : nullptr);
  _currentStack = dynamic_cast<CAnimStack*>(manager ? manager->GetCurrentStack() : nullptr);
  _stacks.clear();
  if (_animation)
    for (size_t i = 0; i < _animation->GetStackList().GetCount(); ++i)
      if (CAnimStack* stack = _animation->GetStackList()[i]) _stacks.push_back(stack);
  _first = 0;
  _length = 0;
  if (_scene && _animation) {
    CTimeBarInfo info;
    _scene->GetTimeBarInfo(info);
    // The fourth value is the visible length.
    if (info.visibleStart != CTimeBarInfo::NotSet && info.visibleLength != CTimeBarInfo::NotSet) {
      _first = info.visibleStart;
      _length = std::max(info.visibleLength, 0);
    }
  }
  const unsigned count = unsigned(_stacks.size());
  if (_scrollControl) {
    VScrollBar& bar = _scrollControl->GetScrollInfo(0);
    if (bar.GetRange() != int(count)) bar.SetScrollInfo(bar.GetPos(), bar.GetPage(), int(count), 3);
  }
}

unsigned CTimelineDialog::GetFirstVisibleStack() const {
  if (!_scrollControl) return 0;
  const int pos = _scrollControl->GetScrollPos(0);
  return unsigned(std::clamp(pos, 0, std::max(int(_stacks.size()) - 1, 0)));
}

unsigned CTimelineDialog::GetVisibleStackCount() const {
  const CTimelinePreferences* preferences = CTimelinePreferences::Find();
  const int visible = preferences ? preferences->GetNbVisibleStacks() : 4;
  const unsigned first = GetFirstVisibleStack();
  const unsigned left = unsigned(_stacks.size()) > first ? unsigned(_stacks.size()) - first : 0;
  return std::min(unsigned(std::max(visible, 0)), left);
}

int CTimelineDialog::RowTop(int k) const {
  return CRenderEngine::TimeLineTOP_PANEL_HEIGHT +
         k * (CRenderEngine::TimeLineLINE_HEIGHT + CRenderEngine::TimeLineLINE_GAP);
}

QRectangle CTimelineDialog::TimeArea() const {
  const QRectangle r = GetDrawRect();
  return QRectangle(r.left, r.top + CRenderEngine::TimeLineTOP_PANEL_HEIGHT,
                    r.right - CRenderEngine::TimeLineVERT_SCROLL_BAR_GAP - MainFontHeight() / 2,
                    r.bottom - CRenderEngine::TimeLineSCROLLBAR_GAP -
                        CRenderEngine::TimeLineSCROLLBAR_HEIGHT - CRenderEngine::TimeLineBOTTOM_GAP);
}

CAnimStack* CTimelineDialog::ResolveStack(unsigned stackIndex) const {
  if (stackIndex == NoIndex) return _currentStack;
  return stackIndex < _stacks.size() ? _stacks[stackIndex] : nullptr;
}

int CTimelineDialog::LocalX(QPoint point) const {
  ScreenToControl(point);
  return point.x() - GetClientRect().left;
}

int CTimelineDialog::TimeUnderPoint(QPoint point) const {
  return TimeUnderX(LocalX(point));
}

// ---- Layout ----

void CTimelineDialog::UpdateSize(QRectangle const& main) {
  ReadState();
  const int T = CRenderEngine::TimeLineTOP_PANEL_HEIGHT, H = CRenderEngine::TimeLineLINE_HEIGHT,
            G = CRenderEngine::TimeLineLINE_GAP;
  const int n = int(GetVisibleStackCount());
  const int b = H + T + n * (H + G) + CRenderEngine::TimeLineSCROLLBAR_GAP +
                CRenderEngine::TimeLineSCROLLBAR_HEIGHT + CRenderEngine::TimeLineBOTTOM_GAP;
  const int m = main.right - main.left - 2 * CRenderEngine::TimeLineSIDE_MARGIN + 1;
  const int F = MainFontHeight();
  MoveWindow(CRenderEngine::TimeLineSIDE_MARGIN, main.bottom - b + 1);
  ResizeWindow(std::max(F / 2 + CRenderEngine::TimeLineVERT_SCROLL_BAR_GAP + m, 1), b);

  auto place = [&](CRenderControl* button, int x) {
    if (button) button->MoveWindow(x, _buttonsHeight - Height(button));
  };
  int x = CRenderEngine::TimeLineBUTTON_LATERAL_GAP;
  for (int i = 0; i < 10; ++i) {
    place(_buttons[i], x);
    if (i == 0 || i == 2 || i == 3 || i == 4 || i == 5 || i == 6 || i == 8) {
      x += Width(_buttons[i]) + std::abs(ButtonGaps[i]);
    } else {
      if (x >= (main.left + main.right) / 2) break;
      x = int((unsigned(std::max(m, 0)) - _centredGroupWidth) >> 1);
    }
  }
  x = m - CRenderEngine::TimeLineBUTTON_LATERAL_GAP;
  place(_buttons[9], x - Width(_buttons[9]));
  x -= std::abs(ButtonGaps[8]);
  place(_buttons[8], x - Width(_buttons[8]));

  const int titleY = H + T - CRenderEngine::TimeLineSettingsAndHelpButtonsOffsetHeight;
  if (_helpButton)
    _helpButton->MoveWindow(m - Width(_helpButton) - CRenderEngine::TimeLineHelpButtonOffSetRight,
                            titleY - Height(_helpButton));
  if (_settingsButton)
    _settingsButton->MoveWindow(m - Width(_settingsButton) - Width(_helpButton) -
                                    CRenderEngine::TimeLineSettingsButtonOffsetWidth -
                                    CRenderEngine::TimeLineHelpButtonOffSetRight,
                                titleY - Height(_settingsButton));
  if (_minibar) {
    _minibar->MoveWindow(0, b - CRenderEngine::TimeLineSCROLLBAR_HEIGHT - CRenderEngine::TimeLineBOTTOM_GAP);
    _minibar->ResizeWindow(std::max(m - int(_minibarButtonsWidth), 1),
                           CRenderEngine::TimeLineSCROLLBAR_HEIGHT);
  }
  const int minibarButtonY = b + CRenderEngine::TimeLineMB_VERT_BUTTON_GAP -
                             CRenderEngine::TimeLineSCROLLBAR_HEIGHT - CRenderEngine::TimeLineSCROLLBAR_GAP -
                             CRenderEngine::TimeLineBOTTOM_GAP;
  const int minibarButtonX = m + CRenderEngine::TimeLineMB_LEFT_BUTTON_GAP - int(_minibarButtonsWidth);
  if (_buttons[10]) _buttons[10]->MoveWindow(minibarButtonX, minibarButtonY);
  if (_buttons[11])
    _buttons[11]->MoveWindow(minibarButtonX + Width(_buttons[10]) + CRenderEngine::TimeLineMB_HORZ_BUTTON_GAP,
                             minibarButtonY);
  if (_scrollControl) {
    _scrollControl->MoveWindow(m + CRenderEngine::TimeLineVERT_SCROLL_BAR_GAP, H + T + G);
    _scrollControl->ResizeWindow(0, std::max(0, n * (G + H) - G));
  }
  Invalidate();
}

void CTimelineDialog::OnMainWindowResize(QRectangle const& client) {
  UpdateSize(client);
}

void CTimelineDialog::OnAnimChanged() {
  _followedAnimation = nullptr;
  _frameOnRefresh = true;
  StopPlayback();
  Invalidate();
}

void CTimelineDialog::OnRefresh() {
  const size_t before = _stacks.size();
  ReadState();
  const bool rebuild = _followedAnimation != _animation || before != _stacks.size();
  if (_followedAnimation != _animation) {
    if (_followedAnimation) StopPlayback();
    _frameOnRefresh = true;
  }
  // Frames played at one rate mean other times at another: a change of the scene's rate stops
  // playback rather than jump.
  const uint32_t rate = _scene ? _scene->GetFrameRate() : 0;
  if (_followedFrameRate != 0 && rate != _followedFrameRate) StopPlayback();
  _followedFrameRate = rate;
  if (rebuild) {
    _followedAnimation = _animation;
    _scrollToCurrentStack = true;
    const CTimelinePreferences* preferences = CTimelinePreferences::Find();
    const int page = preferences ? preferences->GetNbVisibleStacks() : 4;
    if (_scrollControl) _scrollControl->SetScrollInfo(0, 0, page, int(_stacks.size()), 3);
    const QRectangle client = CHostServices::GetClientRect();
    if (!client.IsEmpty()) UpdateSize(client);
  }
  if (_frameOnRefresh && _scene) {
    // An animation whose time bar was never set is framed whole.
    _frameOnRefresh = false;
    if (_animation && _minibar) {
      CTimeBarInfo info;
      _scene->GetTimeBarInfo(info);
      if (info.visibleStart == CTimeBarInfo::NotSet)
        static_cast<CTimelineMinibar*>(_minibar)->FocusAnimation();
    }
  }
  if (_currentStack != _lastCurrentStack) {
    _lastCurrentStack = _currentStack;
    _scrollToCurrentStack = true;
  }
  if (_scrollToCurrentStack && _scrollControl) {
    _scrollToCurrentStack = false;
    const auto it = std::find(_stacks.begin(), _stacks.end(), _currentStack);
    if (it != _stacks.end()) {
      const int i = int(it - _stacks.begin());
      const int position = _scrollControl->GetScrollPos(0);
      const int page = std::max(_scrollControl->GetScrollInfo(0).GetPage(), 1);
      if (i < position)
        _scrollControl->SetScrollPos(0, i);
      else if (i >= position + page)
        _scrollControl->SetScrollPos(0, i + 1 - page);
    }
  }
  // The window draws its rows, keys and clock from the objects: it is drawn again when they or
  // the shown frame changed. Its own changes (layout, scrolling, presses) invalidate it where
  // they happen.
  Shown shown;
  shown.modelChanges = ModelChangeCount();
  if (_scene) {
    shown.frame = _scene->GetCurrentTimeOnTimeLine();
    PlaybackFrame(_scene, shown.frame);
  }
  if (!_shownValid || !(shown == _shown)) {
    _shownValid = true;
    _shown = shown;
    Invalidate();
  }
}

// ---- Drawing ----

void CTimelineDialog::Paint() {
  ReadState();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  QRectangle A = TimeArea();
  engine->DrawRect(A, TimeAreaColor);
  if (_scrollControl) {
    const QRectangle s = _scrollControl->GetLocalRect();
    engine->DrawRect(
        QRectangle(s.left, s.top, s.right + 2 * CRenderEngine::TimeLineVERT_SCROLL_BAR_GAP, s.bottom),
        TimeAreaColor);
  }
  const unsigned first = GetFirstVisibleStack();
  const unsigned n = GetVisibleStackCount();
  const int H = CRenderEngine::TimeLineLINE_HEIGHT;
  for (unsigned k = 1; k <= n; ++k) {
    const CAnimStack* stack = _stacks[first + k - 1];
    const int top = RowTop(int(k));
    const QRectangle row(A.left, top, A.right, top + H - 1);
    if (stack == _currentStack)
      engine->DrawVerticalGradientRect(row, CurrentRowColor, CurrentRowColor, true);
    else
      engine->DrawVerticalGradientRect(row, RowColor, RowColor, true);
  }

  const CTimelinePreferences* preferences = CTimelinePreferences::Find();
  const bool frames = !preferences || preferences->GetTimeUnit() == 1;
  const float s =
      frames || !_scene || _scene->GetFrameRate() == 0 ? 1.f : 1000.f / float(_scene->GetFrameRate());
  const int w0 = _animation ? A.right + 1 - A.left - 2 * CRenderEngine::TimeLineTIME_MARGIN -
                                  CRenderEngine::TimeLineKEY_WIDTH
                            : -1;
  const int margin = CRenderEngine::TimeLineTIME_MARGIN;
  A.left += margin;
  A.right -= margin;
  const int usable = UsableWidth(GetDrawRect().Width(), MainFontHeight());
  if (w0 >= 1 && _length > 0 && usable > 0) {
    engine->PushInterfaceScissorRect(A, false);
    const int T = CRenderEngine::TimeLineTOP_PANEL_HEIGHT;
    const int current = _scene ? _scene->GetCurrentTimeOnTimeLine() : 0;
    const int cv = int(std::floor(double(current) * s + 0.5));
    const int64_t span = int64_t(double(_length) * s);
    const int W = A.Width();
    const int step =
        ChooseTickStep(frames ? sFrameSteps : sTimeSteps, span, W, CRenderEngine::TimelineTimeWidth);
    CRenderingFont* label = FontOf(_mainWindow, LabelFontSlot);
    const float usableF = float(usable);
    const int64_t f = int64_t(double(_first) * s);
    const int64_t base = f - (f % step);
    for (int64_t value = base - step;; value += step) {
      const double x = (double(value) / s - _first) * usableF / _length + margin + 0.5;
      if (x > double(W) + margin || x > double(CTimeBarScale::MaxX)) break;
      const int xi = int(x);
      engine->DrawRect(QRectangle(xi, H + T - CRenderEngine::TimeLineTIME_TACK_HEIGHT, xi + 1, H + T - 1),
                       TickColor);
      if (label && std::llabs(value - cv) > step / 2)
        label->PaintText(FormatValue(int(value), frames), xi + CRenderEngine::TimeLineTextLeftOffset,
                         T + CRenderEngine::TimeLineTextTopOffset, TickColor);
    }
    InterfaceTexture* warning = controlpaint::LoadImage(WarningImage, CRenderEngine::ResourcesScale);
    for (unsigned k = 1; k <= n; ++k) {
      CAnimStack* stack = _stacks[first + k - 1];
      const int top = RowTop(int(k));
      stack->TimelinePaint(top, this, A, s, _length);
      if (!warning) continue;
      for (int32_t frame : stack->GetWarningFrameList()) {
        const int x = ConvertTimeToX(frame);
        const int kw = CRenderEngine::TimeLineKEY_WIDTH / 2, tw = warning->width, th = warning->height;
        const QRectangle rect(x - tw / 2 + kw, top - th / 2 + H / 2, x - 1 + tw / 2 + kw,
                              top - 1 + th / 2 + H / 2);
        controlpaint::DrawTextureTinted(warning, rect, CRenderEngine::_colorReset);
      }
    }
    if (label && _scene) {
      const int x = int(usableF * (float(cv) / s - float(_first)) / float(_length) + float(margin) + 0.5f);
      label->PaintText(FormatValue(cv, frames), x + CRenderEngine::TimeLineTextLeftOffset,
                       T + CRenderEngine::TimeLineTextTopOffset, CurrentTimeColor);
    }
    engine->PopInterfaceScissorRect();
  }
  const QRectangle full = TimeArea();
  engine->DrawRect(QRectangle(A.left - 2, full.top, A.left - 2, full.bottom), EdgeLineColor);
  engine->DrawRect(QRectangle(A.right + 2, full.top, A.right + 2, full.bottom), EdgeLineColor);
  // The time area's corners are cut round, as the other windows' are.
  if (CInterfaceDrawEngine* look = CInterfaceDrawEngine::GetOrNot())
    look->DrawDialogRoundCorners(full, look->stampCornerFill, look->stampCorner, RGBAi{0, 0, 0, 0});

  // The gaps above the rows let the views behind show through.
  engine->SetBlendFunc(EBlendFactor::One, EBlendFactor::Zero);
  engine->SetColorMask(CRenderEngine::ColorMask{8});
  const int G = CRenderEngine::TimeLineLINE_GAP;
  for (unsigned k = 1; k <= n; ++k) {
    const int top = RowTop(int(k));
    engine->DrawRect(QRectangle(full.left, top - G, full.right, top - 1), RGBAi{0, 0, 0, 0});
  }
  engine->SetColorMask(CRenderEngine::ColorMask{15});
  engine->SetColor(CRenderEngine::_colorReset);
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
}

void CTimelineDialog::SpecialPaint() {
  ReadState();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !_scene || !_animation) return;
  const unsigned first = GetFirstVisibleStack();
  const unsigned n = GetVisibleStackCount();
  const int H = CRenderEngine::TimeLineLINE_HEIGHT;
  if (CRenderingFont* label = FontOf(_mainWindow, LabelFontSlot)) {
    for (unsigned k = 1; k <= n; ++k) {
      const CAnimStack* stack = _stacks[first + k - 1];
      const QString name = stack->GetName().GetName();
      QRectangle box;
      label->ComputeTextBox(name, box);
      const int top = RowTop(int(k));
      label->PaintText(name, -(box.right - box.left + 1) - CRenderEngine::TimeLineTextLeftSpecialOffset,
                       top + (H - label->GetLineHeight()) / 2, stack->GetColor());
    }
  }
  const int usable = UsableWidth(GetDrawRect().Width(), MainFontHeight());
  if (_length <= 0 || usable <= 0) return;
  QRectangle A = TimeArea();
  A.left += CRenderEngine::TimeLineTIME_MARGIN;
  A.right -= CRenderEngine::TimeLineTIME_MARGIN;
  engine->PushInterfaceScissorRect(A, false);
  int time = _scene->GetCurrentTimeOnTimeLine();
  PlaybackFrame(_scene, time);
  const double x = (double(time) - _first) * usable / _length + CRenderEngine::TimeLineTIME_MARGIN + 0.5;
  if (std::fabs(x) < double(CTimeBarScale::MaxX)) {
    const int xi = int(x);
    const QRectangle r = GetDrawRect();
    engine->DrawRect(QRectangle(xi, r.top + CRenderEngine::TimeLineTOP_PANEL_HEIGHT, xi,
                                r.bottom - CRenderEngine::TimeLineSCROLLBAR_HEIGHT -
                                    CRenderEngine::TimeLineSCROLLBAR_GAP - CRenderEngine::TimeLineBOTTOM_GAP),
                     CurrentTimeColor);
  }
  engine->PopInterfaceScissorRect();
  // The mini-bar draws its own current-time line with its children.
}

bool CTimelineDialog::PlaybackFrame(const CScene* scene, int& frame) {
  CCustomControlGL* host = CCustomControlGL::GetMainFrame();
  if (!host || host->GetPlayMode() == 0 || !scene) return false;
  const auto* root = scene->GetFileRoot<CFileObject>();
  if (!root) return false;
  frame = root->GetCurrentFrame();
  return true;
}

void CTimelineDialog::PaintPick(unsigned& pickId) {
  ReadState();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const unsigned id0 = pickId;
  const unsigned first = GetFirstVisibleStack();
  const unsigned n = GetVisibleStackCount();
  const int H = CRenderEngine::TimeLineLINE_HEIGHT, G = CRenderEngine::TimeLineLINE_GAP;
  QRectangle A = TimeArea();
  if (engine) {
    // The ruler takes the window's round top corners, so that the cut corners pick nothing; the last
    // row takes the round bottom ones, whose cut corners pick the background below it.
    CInterfaceDrawEngine* look = CInterfaceDrawEngine::GetOrNot();
    const QRectangle ruler(A.left, A.top, A.right, A.top + H - 1);
    if (look)
      look->DrawDialogRoundCornersPick(ruler, look->stampCornerFill, look->stampCorner,
                                       GetPickColorForStack(id0), true, false);
    else
      engine->DrawRect(ruler, GetPickColorForStack(id0));
    engine->DrawRect(QRectangle(A.left, A.top + H, A.right, A.top + H - 1 + int(n) * (G + H)),
                     GetPickColorForStack(id0));
    for (unsigned k = 1; k <= n; ++k) {
      const int top = RowTop(int(k));
      const QRectangle row(A.left, top, A.right, top + H - 1);
      if (look && k == n)
        look->DrawDialogRoundCornersPick(row, look->stampCornerFill, look->stampCorner,
                                         GetPickColorForStack(id0 + first + k), false, true);
      else
        engine->DrawRect(row, GetPickColorForStack(id0 + first + k));
    }
  }
  pickId = id0 + 1 + unsigned(_stacks.size());
  _keysPerRow.clear();
  _warningsPerRow.clear();
  A.left += CRenderEngine::TimeLineTIME_MARGIN;
  A.right -= CRenderEngine::TimeLineTIME_MARGIN;
  const int usable = UsableWidth(GetDrawRect().Width(), MainFontHeight());
  if (!engine || A.Width() <= CRenderEngine::TimeLineKEY_WIDTH || _length <= 0 || usable <= 0) return;
  engine->PushInterfaceScissorRect(A, false);
  for (unsigned k = 1; k <= n; ++k) {
    const unsigned before = pickId;
    _stacks[first + k - 1]->TimelinePaintPick(pickId, RowTop(int(k)), this, A, _length);
    _keysPerRow.push_back((pickId - before) / PickIdsPerKey);
  }
  InterfaceTexture* warning = controlpaint::LoadImage(WarningImage, CRenderEngine::ResourcesScale);
  for (unsigned k = 1; k <= n; ++k) {
    CAnimStack* stack = _stacks[first + k - 1];
    const std::vector<int32_t>& frames = stack->GetWarningFrameList();
    const int top = RowTop(int(k));
    const int tw = warning ? warning->width : CRenderEngine::TimeLineKEY_WIDTH;
    const int th = warning ? warning->height : H;
    const int kw = CRenderEngine::TimeLineKEY_WIDTH / 2;
    for (int32_t frame : frames) {
      const int x = ConvertTimeToX(frame);
      engine->DrawRect(
          QRectangle(x - tw / 2 + kw, top - th / 2 + H / 2, x - 1 + tw / 2 + kw, top - 1 + th / 2 + H / 2),
          GetPickColorForStack(pickId++));
    }
    _warningsPerRow.push_back(unsigned(frames.size()));
  }
  engine->PopInterfaceScissorRect();
}

// ---- Picking ----

void CTimelineDialog::DecodeZone(unsigned zone, unsigned stackCount, unsigned firstVisible,
                                 const std::vector<unsigned>& keysPerRow,
                                 const std::vector<unsigned>& warningsPerRow, unsigned& keyIndex,
                                 unsigned& stackIndex, unsigned& isWarning, ETimelineDragMode& mode) {
  keyIndex = NoIndex;
  stackIndex = NoIndex;
  mode = DragTime;
  if (zone == 0) return;
  if (zone <= stackCount) {
    stackIndex = zone - 1;
    return;
  }
  unsigned a = zone - stackCount - 1;
  unsigned key = a / PickIdsPerKey;
  unsigned stack = firstVisible;
  unsigned totalKeys = 0;
  for (unsigned count : keysPerRow) {
    if (key < count) {
      keyIndex = key;
      stackIndex = stack;
      mode = ETimelineDragMode(a % PickIdsPerKey + 2);
      return;
    }
    key -= count;
    totalKeys += count;
    ++stack;
  }
  isWarning = 1;
  stackIndex = firstVisible;
  a -= PickIdsPerKey * totalKeys;
  for (size_t row = 0; row < warningsPerRow.size(); ++row) {
    if (a < warningsPerRow[row]) break;
    a -= warningsPerRow[row];
    if (row + 1 < warningsPerRow.size()) ++stackIndex;
  }
  mode = DragTime;
}

void CTimelineDialog::ZoneIdToKeyInfos(unsigned zone, unsigned& keyIndex, unsigned& stackIndex,
                                       unsigned& isWarning, ETimelineDragMode& mode) const {
  DecodeZone(zone, unsigned(_stacks.size()), GetFirstVisibleStack(), _keysPerRow, _warningsPerRow, keyIndex,
             stackIndex, isWarning, mode);
}

QString CTimelineDialog::GetToolTipText(unsigned part) {
  unsigned key = 0, stack = 0, warning = 0;
  ETimelineDragMode mode = DragNone;
  ReadState();
  ZoneIdToKeyInfos(part, key, stack, warning, mode);
  if (warning) return QString(CLocalString(WarningText));
  return CRenderDialog::GetToolTipText(part);
}

// ---- Mouse ----

void CTimelineDialog::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  ReadState();
  if (!_animation) return;
  _pressPoint = point;
  SetCapture();
  SetIKWatchersFrozen(true);
  _frozeWatchers = true;
  const int tp = TimeUnderPoint(point);
  unsigned keyIndex = 0, stackIndex = 0, isWarning = 0;
  ZoneIdToKeyInfos(part, keyIndex, stackIndex, isWarning, _dragMode);
  _pressedStack = ResolveStack(stackIndex);
  _dragStarted = false;
  CUserActionManager* actions = CUserActionManager::Get();
  if (_dragMode == DragTime) {
    actions->BeginMouseAction(CActionSetCurrentTime::ActionInfo);
    _mouseActionOpen = true;
    actions->ExecuteMouseAction(
        CParamList(3, new CParameterDirect<CAnimation*>(_animation), new CParameterDirect<int>(tp),
                   new CParameterDirect<CAnimStack*>(_pressedStack)),
        nullptr);
    return;
  }
  _pressTime = tp;
  if (!_pressedStack || keyIndex >= _pressedStack->GetTimeArraySize()) {
    // A key that is gone since the pick: the press starts nothing.
    _dragMode = DragKeyPart4;
    return;
  }
  if (_dragMode == DragKey) {
    _pressKey = _pressedStack->Time(keyIndex);
    Run(CActionSelectKeys::ActionInfo,
        CParamList(4, new CParameterDirect<CAnimStack*>(_pressedStack),
                   new CParameterDirect<unsigned>(keyIndex), new CParameterDirect<unsigned>(flags),
                   new CParameterDirect<bool>(true)));
    actions->BeginMouseAction(CActionTimelineMoveKey::ActionInfo);
    _mouseActionOpen = true;
  } else if (_dragMode == DragFadeIn || _dragMode == DragFadeOut) {
    _pressKey = int(keyIndex);
    actions->BeginMouseAction(CActionTimelineAdjustFade::ActionInfo);
    _mouseActionOpen = true;
  }
}

void CTimelineDialog::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  if (_dragMode == DragNone) {
    CRenderDialog::OnMouseMove(flags, point, part);
    return;
  }
  if (!_dragStarted) {
    if ((point - _pressPoint).manhattanLength() < QApplication::startDragDistance()) return;
    _dragStarted = true;
  }
  if (!_mouseActionOpen) return;
  ReadState();
  const int l = ConvertXToTime(LocalX(point));
  const int clamped = ClampToInt(std::clamp<int64_t>(l, _first, int64_t{_first} + _length));
  CUserActionManager* actions = CUserActionManager::Get();
  if (_dragMode == DragTime) {
    if (!_animation) return;
    actions->ExecuteMouseAction(
        CParamList(3, new CParameterDirect<CAnimation*>(_animation), new CParameterDirect<int>(clamped),
                   new CParameterDirect<CAnimStack*>(_pressedStack)),
        nullptr);
  } else if (_dragMode == DragKey) {
    int64_t t = int64_t{l} + _pressKey - _pressTime;
    const bool free = _currentStack && _currentStack->CanDragBeyondTimeRange();
    if (!free) t = std::clamp<int64_t>(t, _first, int64_t{_first} + _length);
    actions->ExecuteMouseAction(CParamList(2, new CParameterDirect<CAnimStack*>(_pressedStack),
                                           new CParameterDirect<int>(ClampToInt(t - _pressKey))),
                                nullptr);
  } else if (_dragMode == DragFadeIn || _dragMode == DragFadeOut) {
    actions->ExecuteMouseAction(
        CParamList(4, new CParameterDirect<CAnimStack*>(_pressedStack), new CParameterDirect<int>(_pressKey),
                   new CParameterDirect<int>(ClampToInt(int64_t{clamped} - _pressTime)),
                   new CParameterDirect<bool>(_dragMode == DragFadeIn)),
        nullptr);
  }
}

void CTimelineDialog::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  if (_frozeWatchers) {
    SetIKWatchersFrozen(false);
    _frozeWatchers = false;
  }
  if (_dragMode == DragNone) {
    CRenderDialog::OnLButtonUp(flags, point, part);
    return;
  }
  OnMouseMove(flags, point, part);
  const ETimelineDragMode mode = _dragMode;
  const bool started = _dragStarted;
  OnLoseCapture();
  if (mode == DragKey && !started) {
    ReadState();
    unsigned keyIndex = 0, stackIndex = 0, isWarning = 0;
    ETimelineDragMode releaseMode = DragNone;
    ZoneIdToKeyInfos(part, keyIndex, stackIndex, isWarning, releaseMode);
    CAnimStack* stack = ResolveStack(stackIndex);
    if (releaseMode > DragTime && stack && keyIndex < stack->GetTimeArraySize())
      Run(CActionSelectKeys::ActionInfo,
          CParamList(4, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<unsigned>(keyIndex),
                     new CParameterDirect<unsigned>(flags), new CParameterDirect<bool>(false)));
  }
  CDialogManager* manager = CDialogManager::GetOrNot();
  if (auto* character = dynamic_cast<CCharacter*>(manager ? manager->GetCurrentCharacter() : nullptr))
    character->NotifyActionDropToAudioScrub();
}

void CTimelineDialog::OnLoseCapture() {
  // Only a mouse action this window began is ended here.
  if (_mouseActionOpen) {
    _mouseActionOpen = false;
    CUserActionManager::Get()->EndMouseAction();
  }
  if (_frozeWatchers) {
    SetIKWatchersFrozen(false);
    _frozeWatchers = false;
  }
  if (HasCapture()) ReleaseCapture();
  _dragMode = DragNone;
  _dragStarted = false;
  CRenderDialog::OnLoseCapture();
}

void CTimelineDialog::OnRButtonDown(unsigned, QPoint point, unsigned part) {
  if (part == 0) return;
  ReadState();
  unsigned keyIndex = 0, stackIndex = 0, isWarning = 0;
  ETimelineDragMode mode = DragNone;
  ZoneIdToKeyInfos(part, keyIndex, stackIndex, isWarning, mode);
  _pressedStack = ResolveStack(stackIndex);
  if (!_pressedStack) return;
  if (mode == DragKey) {
    if (keyIndex < _pressedStack->GetTimeArraySize())
      Run(CActionSelectKeys::ActionInfo,
          CParamList(4, new CParameterDirect<CAnimStack*>(_pressedStack),
                     new CParameterDirect<unsigned>(keyIndex), new CParameterDirect<unsigned>(0u),
                     new CParameterDirect<bool>(true)));
    return;
  }
  if (mode == DragTime && !isWarning && _pressedStack != _currentStack) return;
  if (!_animation) return;
  Run(CActionSetCurrentTime::ActionInfo, CParamList(3, new CParameterDirect<CAnimation*>(_animation),
                                                    new CParameterDirect<int>(TimeUnderPoint(point)),
                                                    new CParameterDirect<CAnimStack*>(_pressedStack)));
}

void CTimelineDialog::OnRButtonUp(unsigned, QPoint point, unsigned part) {
  ReadState();
  if (part == 0 || _stacks.empty() || !_currentStack) return;
  if (part <= _stacks.size() && _stacks[part - 1] != _currentStack) return;
  CAnimStack* stack = _currentStack;
  const auto* selection =
      static_cast<const CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()));
  const std::vector<uint8_t> none;
  const std::vector<uint8_t>& selected = selection ? selection->GetSelectionArray() : none;
  const int count = std::max(stack->GetNbKeysConsideringLoop(), 0);
  const int current = _scene ? _scene->GetCurrentTimeOnTimeLine() : 0;
  bool keyAtCurrent = false;
  int sel = count;
  for (int k = 0; k < count && uint32_t(k) < stack->GetTimeArraySize(); ++k) {
    if (stack->Time(uint32_t(k)) == current) keyAtCurrent = true;
    if (size_t(k) < selected.size() && selected[size_t(k)]) {
      sel = k;
      break;
    }
  }
  if (sel == count && keyAtCurrent) return;
  _contextMenuEntries.clear();
  CContextMenuCallbackBase* callback = nullptr;
  stack->SetupTimelineRMBContextMenu(sel == count, sel, _contextMenuEntries, callback, this);
  if (_contextMenuEntries.empty()) {
    delete callback;
    return;
  }
  if (_contextMenuEntries.back() != 0) _contextMenuEntries.push_back(0);
  if (!callback) callback = new CContextMenuCallback<CTimelineDialog>(this);
  auto* menu = new CContextMenu(callback, _contextMenuEntries.data(), 0, 0, 0, 0);
  menu->Open(point, nullptr);
}

void CTimelineDialog::OnContextMenuClicked(unsigned, unsigned, unsigned textId, void*) {
  if (textId == 0xFFFFFFFFu) return;
  CDialogManager* manager = CDialogManager::GetOrNot();
  auto* stack = dynamic_cast<CAnimStack*>(manager ? manager->GetCurrentStack() : nullptr);
  if (!stack) return;
  switch (textId) {
    case 1477:
      RunOnStack(CActionTimelineAddFadeIn::ActionInfo, stack);
      break;
    case 1478:
      RunOnStack(CActionTimelineAddFadeOut::ActionInfo, stack);
      break;
    case 1479:
    case 1480: {
      QString text;
      if (stack->PreprocessKeyCreationAndStoreData(text))
        Run(CActionStackerCreateKey::ActionInfo,
            CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<QString>(text)));
      break;
    }
    case 1482:
      RunOnStack(CActionTimelineRemoveFadeIn::ActionInfo, stack);
      break;
    case 1483:
      RunOnStack(CActionTimelineRemoveFadeOut::ActionInfo, stack);
      break;
    case 1487: {
      // A new sound for the clip at the current time.
      CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
      const QString path = workspace ? workspace->ImportAudioFile() : QString();
      if (!path.isEmpty())
        Run(CActionAudioReplaceFile::ActionInfo,
            CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<QString>(path)));
      break;
    }
    case 1484:
    case 1485:
    case 1486:
      RunOnStack(CActionTimelineDeleteKey::ActionInfo, stack);
      break;
    case 1488:
    case 1489:
    case 1490:
      RunOnStack(CActionTimelineSelectFollowingKeys::ActionInfo, stack);
      break;
    default:
      break;
  }
  Invalidate();
}

bool CTimelineDialog::OnMouseWheel(unsigned, short delta, QPoint) {
  if (_scrollControl) {
    VScrollBar& bar = _scrollControl->GetScrollInfo(0);
    _scrollControl->SetScrollPos(0, bar.GetPos() - (delta / 120) * bar.GetStep());
    Invalidate();
  }
  return true;
}

void CTimelineDialog::OnMenuButtonClicked(unsigned id) {
  auto* minibar = static_cast<CTimelineMinibar*>(_minibar);
  if (id == FocusSelectionText) {
    if (minibar) minibar->FocusSelection();
    return;
  }
  if (id == FocusAnimationText) {
    if (minibar) minibar->FocusAnimation();
    return;
  }
  CRenderDialog::OnMenuButtonClicked(id);
}
