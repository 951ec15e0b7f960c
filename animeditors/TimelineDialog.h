#pragma once
// The time bar: the window along the bottom of the main window in the animation context. For the
// dialog manager's current animation it shows a frame ruler, one row per layer ("StackList" order)
// with the layer's keys, fades and space-switch warnings, a playhead at the current time, the play
// and key buttons, and below them the visible range's mini-bar. A click or drag on the ruler or a
// row background scrubs the current time; a click on a key selects it, a drag moves the selected
// keys or a fade handle; the right button opens the current layer's menu; the wheel scrolls the
// rows. Every edit runs a command (a drag is one mouse action: one undo step, one log line).
//
// Layers draw and pick their own keys through the time and pick-colour conversions below. A dialog
// given a fixed scale (SetScale: tools and tests that draw one row) converts with that scale;
// otherwise frames map onto the window's width through the current time bar's visible range.
// GUI thread only.

#include "animeditors/TimeBarScale.h"
#include "objectmodel/Colors.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/RenderDialog.h"

#include <cstdint>
#include <vector>

class CAnimation;
class CAnimStack;
class CCustomControlGL;
class CRenderingFont;
class CScene;

class CTimelineDialog : public CRenderDialog {
 public:
  static CDialogReg<CTimelineDialog> DialogReg;
  enum : unsigned {
    TitleText = 723,
    ScrollControlText = 726,
    WarningText = 697,  // "MRS and space switch keys out of sync"
    FocusAnimationText = 338,
    FocusSelectionText = 339,
  };
  // The host's font slots the time bar writes with: key numbers and timings, the minibar's key
  // numbers, and the ruler's labels.
  static constexpr int TimeBarFontSlot = 5;
  static constexpr int SmallFontSlot = 4;
  static constexpr int LabelFontSlot = 3;
  // Keys use this many pick identifiers each (body, fade-in handle, fade-out handle, two more).
  static constexpr unsigned PickIdsPerKey = 5;
  // What a left press started.
  enum ETimelineDragMode : int {
    DragNone = 0,
    DragTime = 1,
    DragKey = 2,
    DragFadeIn = 3,
    DragFadeOut = 4,
    DragKeyPart4 = 5,
    DragKeyPart5 = 6,
  };
  static constexpr unsigned NoIndex = 0xFFFFFFFFu;
  // Tick steps of the ruler in milliseconds and in frames.
  static const int sTimeSteps[18];
  static const int sFrameSteps[18];

  // `parent` null: a dialog outside any window (tools and tests that draw layers with a fixed
  // scale). `mainWindow` null: the application's main window (none in tools and tests).
  explicit CTimelineDialog(CRenderControl* parent, CCustomControlGL* mainWindow = nullptr);
  ~CTimelineDialog() override;

  // ---- Conversions the layers draw with ----
  // A fixed mapping of frames to x (tools and tests); the window maps through its time bar.
  void SetScale(const CTimeBarScale& scale);
  const CTimeBarScale& GetScale() const { return _scale; }
  // The x of a frame (clamped to +-CTimeBarScale::MaxX) and its inverse. Without a visible range
  // (no animation, a range of length 0) or without usable width, every frame maps to the left time
  // margin and every x to the first visible frame.
  int ConvertTimeToX(int time) const;
  float ConvertTimeToXF(float time) const;
  int ConvertXToTime(int x) const;
  float ConvertXToTimeF(float x) const;
  // The frame under x as the mouse handlers read it (rounded, clamped to the visible range).
  int TimeUnderX(int x) const;

  // The arithmetic of the conversions: frames from `first` over `length` frames fill `usable`
  // pixels after `margin`. Products are taken in 64 bits; a length or usable width of 0 or less
  // gives the margin (to x) or `first` (to time).
  static int TimeToX(int time, int first, int length, int usable, int margin);
  static int XToTime(int x, int first, int length, int usable, int margin);
  static int RoundedTimeUnderX(int x, int first, int length, float usable, int margin);
  // The ruler's step: the first entry of `steps` (18 entries) for which int(span / step) is 0 or
  // width / int(span / step) exceeds `minSpacing`; the last entry when none does.
  static int ChooseTickStep(const int* steps, int64_t span, int width, int minSpacing);
  // The usable width of a window whose draw rectangle is `width` pixels wide, with main font line
  // height `fontHeight`.
  static int UsableWidth(int width, int fontHeight);

  // The colour a pick pass draws for `id` (the toolkit's encoding: bytes least significant first
  // in red, green, blue, alpha); GetStackIdFromPickColor reads it back.
  RGBAi GetPickColorForStack(unsigned id) const;
  static unsigned GetStackIdFromPickColor(const RGBAi& color);

  // Null when there is no main window.
  CCustomControlGL* GetMainWindow() const { return _mainWindow; }
  // The fonts of `mainWindow`, or those the host services hold without one; null before the host
  // made its fonts (nothing is written then).
  static CRenderingFont* GetTimeBarFont(CCustomControlGL* mainWindow);
  static CRenderingFont* GetSmallFont(CCustomControlGL* mainWindow);

  // ---- The window ----
  // Decodes a pick identifier relative to the window's first one, from the key and warning counts
  // of the last pick pass: zone 0 the ruler and background, 1..N the rows of layers 0..N-1, then
  // five parts per picked key (mode 2 to 6), then the warning marks (`isWarning` set to 1, mode 1).
  // `keyIndex` and `stackIndex` are NoIndex where they do not apply; `isWarning` is only ever set.
  void ZoneIdToKeyInfos(unsigned zone, unsigned& keyIndex, unsigned& stackIndex, unsigned& isWarning,
                        ETimelineDragMode& mode) const;
  // The same decoding over given counts (`stackCount` layers, rows from `firstVisible`).
  static void DecodeZone(unsigned zone, unsigned stackCount, unsigned firstVisible,
                         const std::vector<unsigned>& keysPerRow, const std::vector<unsigned>& warningsPerRow,
                         unsigned& keyIndex, unsigned& stackIndex, unsigned& isWarning,
                         ETimelineDragMode& mode);
  // Places the window at the bottom of `mainWindowRect` and lays out its controls.
  void UpdateSize(QRectangle const& mainWindowRect);
  // The rows are rebuilt and the animation framed when never framed, and playback stops.
  void OnAnimChanged();

  // The layers shown, in "StackList" order, and the first one in view.
  const std::vector<CAnimStack*>& GetStacks() const { return _stacks; }
  unsigned GetFirstVisibleStack() const;
  unsigned GetVisibleStackCount() const;
  // The top of row k (1 for the first row in view), in the window's coordinates.
  int RowTop(int k) const;
  ETimelineDragMode GetDragMode() const { return _dragMode; }
  CRenderControl* GetButton(unsigned index) const { return index < 12 ? _buttons[index] : nullptr; }
  CRenderControl* GetScrollControl() const { return _scrollControl; }
  CRenderControl* GetMinibar() const { return _minibar; }
  const std::vector<unsigned>& GetKeysPerRow() const { return _keysPerRow; }
  const std::vector<unsigned>& GetWarningsPerRow() const { return _warningsPerRow; }

  void Init() override;
  bool KeepsOwnPosition() const override { return true; }
  bool CanDock() const override { return false; }
  QString GetManualEntryURL() const override;
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  bool OnMouseWheel(unsigned flags, short delta, QPoint point) override;
  void OnLoseCapture() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void SpecialPaint() override;
  void OnMainWindowResize(QRectangle const& client) override;
  QString GetToolTipText(unsigned part) override;
  void OnRefresh() override;
  void OnMenuButtonClicked(unsigned id) override;
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned textId, void* data);

 private:
  // Reads the current scene, animation, stack and the visible range into the members below.
  void ReadState();
  // The stack of `stackIndex`, or the current stack for NoIndex.
  CAnimStack* ResolveStack(unsigned stackIndex) const;
  // The frame under a host point.
  int TimeUnderPoint(QPoint point) const;
  int LocalX(QPoint point) const;
  // The time area A (see the paint steps), in the window's coordinates.
  QRectangle TimeArea() const;
  // Clears the IK watchers' freeze and the capture's mouse action (rig and interaction define them).
  static void SetIKWatchersFrozen(bool frozen);
  static void StopPlayback();
  // Binds the play buttons (4 and 5) to the playback commands.
  void BindPlayButtons();
  static bool PlaybackFrame(const CScene* scene, int& frame);

  CCustomControlGL* _mainWindow;
  CTimeBarScale _scale{0, 0.f, 1.f};
  bool _fixedScale = false;

  CRenderControl* _buttons[12] = {};
  unsigned _minibarButtonsWidth = 0;
  CRenderControl* _settingsButton = nullptr;
  CRenderControl* _helpButton = nullptr;
  CRenderControl* _scrollControl = nullptr;
  CRenderControl* _minibar = nullptr;
  unsigned _centredGroupWidth = 0;
  int _buttonsHeight = 0;

  // What the window follows, read at every paint, pick and press.
  CScene* _scene = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _currentStack = nullptr;
  std::vector<CAnimStack*> _stacks;
  int _first = 0;
  int _length = 0;
  const CAnimation* _followedAnimation = nullptr;
  // The scene's frame rate at the last refresh: playback stops when it changes.
  uint32_t _followedFrameRate = 0;
  // What the window was last drawn from: the count of changes made to the objects it reads and
  // the frame it showed. A refresh that finds both unchanged leaves its picture as it is.
  struct Shown {
    uint64_t modelChanges = 0;
    int frame = 0;
    bool operator==(const Shown& o) const { return modelChanges == o.modelChanges && frame == o.frame; }
  };
  bool _shownValid = false;
  Shown _shown;

  ETimelineDragMode _dragMode = DragNone;
  CAnimStack* _pressedStack = nullptr;
  int _pressTime = 0;
  bool _dragStarted = false;
  int _pressKey = 0;
  QPoint _pressPoint{0, 0};
  // The press froze the IK watchers (it took the capture).
  bool _frozeWatchers = false;
  // A mouse action this window began is open.
  bool _mouseActionOpen = false;
  bool _frameOnRefresh = true;
  bool _scrollToCurrentStack = true;
  const CAnimStack* _lastCurrentStack = nullptr;
  std::vector<unsigned> _keysPerRow;
  std::vector<unsigned> _warningsPerRow;
  static std::vector<unsigned> _contextMenuEntries;
};
