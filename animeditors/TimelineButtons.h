#pragma once
// The buttons the time bar carries besides its layers: the column of curve-editor buttons at its
// left end and the play buttons. GUI thread only.

#include "objectmodel/RefOwner.h"
#include "objectmodel/RefProxy.h"
#include "objectmodel/Reference.h"
#include "ui/buttons/RenderButtonStamp.h"
#include "ui/core/RenderControl.h"

#include <array>
#include <memory>

class CDataObject;
class CScene;
struct InterfaceTexture;

// The curve-editor column: a background picture with twelve stamp buttons above it, from top to
// bottom: frame the whole animation, frame the selected keys, the six tangent types (stepped, linear,
// spline, auto (kept at size 0 and disabled), clamped, auto IK), the curve editor's settings, its
// manual page, then "Open Curveboard" and "Close Curveboard" sharing the last place. While the
// dialog manager's current scene shows the curve editor every button but "open" is shown; otherwise
// only "open" is. Clicks go to the curve editor (framing, tangents), the preferences window, the
// browser, or toggle the curve editor of the current scene.
class CRenderButtonCurves : public CRenderControl, public CRefOwner {
 public:
  enum : int {
    ButtonFrameAll = 0,
    ButtonFrameSelection = 1,
    ButtonStepped = 2,
    ButtonLinear = 3,
    ButtonSpline = 4,
    ButtonAuto = 5,
    ButtonClamped = 6,
    ButtonAutoIK = 7,
    ButtonPreferences = 8,
    ButtonHelp = 9,
    ButtonOpen = 10,
    ButtonClose = 11,
    ButtonCount = 12,
  };
  // The button texts, which are also the identifiers the buttons report when clicked.
  enum : unsigned {
    TextPreferences = 186,
    TextClose = 704,
    TextFrameAll = 707,
    TextFrameSelection = 708,
    TextHelp = 709,
    TextAutoIK = 710,
    TextLinear = 712,
    TextOpen = 714,
    TextSpline = 719,
    TextAuto = 720,
    TextClamped = 721,
    TextStepped = 722,
  };
  // The name of the curve editor among the root control's children.
  enum : unsigned { CurveboardName = 185 };
  // Vertical spacing of the column, in interface units.
  static constexpr int VerticalOffset = 10;
  static constexpr int VerticalGap = 6;

  // `image` is the background picture ("%1" in its name is left empty); `secondImage` is unused by
  // the column and kept for the time bar's call.
  CRenderButtonCurves(CRenderControl* parent, const CLocalString& name, const QString& image,
                      const QString& secondImage);
  ~CRenderButtonCurves() override;

  void Paint() override;
  // Enables the open button unless the scene forbids the curve editor; while the editor is shown,
  // enables the tangent buttons the editor's selection accepts and highlights its current type.
  void OnRefresh() override;
  void OnMenuButtonClicked(unsigned id) override;
  // A change of the current scene's "CurveboardForeground", layout or context re-applies the
  // visibility.
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  // Another current scene: the visibility is re-applied.
  void OnProxyTargetChanged(const CRefProxyBase* proxy) override;

  // Shows every button but "open" while the current scene shows the curve editor, else only
  // "open"; then repaints.
  void ApplyVisibility();

  CRenderButtonStamp* GetButton(int index) const { return _buttons[static_cast<size_t>(index)]; }
  // The tangent type of a tangent button (2 to 7), -1 for the others.
  static int TangentTypeOf(int index);
  // The current scene followed, or null.
  CScene* GetScene() const;

 private:
  InterfaceTexture* _image = nullptr;
  std::array<CRenderButtonStamp*, ButtonCount> _buttons{};
  std::unique_ptr<CRefProxy<CReference<CDataObject>>> _sceneProxy;
};

// A play button: pushed while the GL host plays in its mode; a click runs the action it is given
// (the time bar gives "Play" or "PlayRange").
class CRenderButtonPlay : public CRenderButtonStamp {
 public:
  // The play modes of the host's playback clock.
  enum : int { PlayAnimation = 1, PlayTimeBarRange = 2 };

  // `pushedImage` may be empty.
  CRenderButtonPlay(int playMode, CRenderControl* parent, const CLocalString& name, const QString& image,
                    const QString& pushedImage);

  int GetPlayMode() const { return _playMode; }
  // True while the host's playback clock plays in this button's mode.
  bool IsPushed() override;

 private:
  int _playMode;
};

// The play button that also switches the loop mode: a right-click while it is not playing inverts
// the general preference "PlayAnimMode" (0 loops the animation, 1 plays on past its last key), and
// the button draws its own pictures in mode 0 and its "_Aux" pictures in mode 1.
class CRenderButtonPlaySwitch : public CRenderButtonPlay {
 public:
  CRenderButtonPlaySwitch(int playMode, CRenderControl* parent, const CLocalString& name,
                          const QString& image, const QString& pushedImage, const QString& secondImage,
                          const QString& secondPushedImage);

  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  // After the button's own refresh, takes the picture pair of the current "PlayAnimMode".
  void OnRefresh() override;

  // The picture pair drawn: 0 (own pictures) or 1 ("_Aux" pictures).
  int GetShownPair() const { return _shownPair; }

 private:
  void ShowPair(int pair);

  // Normal and pushed picture of each pair.
  std::array<std::array<InterfaceTexture*, 2>, 2> _pairs{};
  int _shownPair = 0;
};
