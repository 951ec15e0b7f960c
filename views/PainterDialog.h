#pragma once
// The painter window ("PAINTER"), the control panel of the weight brush: the paint mode (add and
// remove, aim at a target weight, smooth, select vertices), the brush profile (soft or hard),
// painting through to back faces, the weight scanner, and three sliders for the brush weight,
// strength and size. Every control reads and writes the skin workshop preferences, where the brush
// and the view painter read them at each step; the window keeps no value of its own. Also the six
// commands behind its buttons, which keyboard shortcuts run as well. GUI thread only, but for the
// commands, which run on the action worker and announce their change with "Paint Setting Changed".

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "objectmodel/Subscription.h"
#include "ui/buttons/RenderButtonBehavior.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/RenderComboBitmap.h"
#include "ui/controls/RenderSlide.h"
#include "ui/controls/RenderText.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/edits/RenderObjectMemberEditData.h"

#include <atomic>

// Colours of the painter's and the workshop's sliders.
namespace paintcolours {
constexpr RGBAi YellowSliders{255, 228, 0, 255};
constexpr RGBAi DisabledSlider{77, 77, 77, 255};
constexpr RGBAi EnabledLabel{153, 153, 153, 255};
constexpr RGBAi LabelSecond{224, 224, 224, 255};
constexpr RGBAi PaintThrough{244, 67, 54, 255};
constexpr RGBAi BrushCombo{255, 255, 0, 255};
}  // namespace paintcolours

// A float slider bound to a member of the skin workshop preferences. Dragging follows the common
// slider rule; subclasses add steps and their own refresh.
class CRenderSlideDataSkinPaint : public CRenderSlide<float>, public CRefOwner {
 public:
  CRenderSlideDataSkinPaint(CRenderControl* parent, const CLocalString& name,
                            const CMemberStructAtom<float>& member, float minimum, float maximum);

  float GetValue() const override;
  void SetValue(float value) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  // Opens the numeric edit (OpenEdit).
  void OnLButtonDblClk(unsigned flags, QPoint point, unsigned part) override;
  void OnRefresh() override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

  // A numeric edit of the bound member in the slider's range, over the thumb (one pixel wider on
  // each side, one text line high), with the keyboard focus; it writes the member when its value
  // is validated and goes then, or when it loses the focus. Two decimals here; the weight slider's
  // edit writes "Value" alone. Answers the edit, null without preferences.
  virtual CRenderObjectMemberEditData* OpenEdit();

  // The value a drag gives with the pointer at `x` (see the source): `stepOn` and `step` the
  // slider's steps (false for none).
  float DragValueAt(int x, bool stepOn, float step) const;
  // The thumb's text: "1." within 0.00001 of 1, else the value with three decimals from the point
  // on, keeping `digits` decimals.
  static QString FormatWithDigits(float value, int digits);

  const CMemberStructAtom<float>* GetMember() const { return _member; }
  // Binds the slider to `member` with a new minimum.
  void Rebind(const CMemberStructAtom<float>& member, float minimum);
  // Enables or disables the slider with its colour.
  void SetEnabledLook(bool enabled);

 protected:
  // Places `edit` over the thumb and gives it the focus; answers it.
  CRenderObjectMemberEditData* PlaceOverThumb(CRenderObjectMemberEditData* edit);

  // Whether steps apply to the drag, and the step.
  virtual bool StepsOn(float& step) const {
    step = 0.f;
    return false;
  }

  const CMemberStructAtom<float>* _member;
  CReference<CDataObject> _preferences{this};
  std::atomic<bool> _stale{false};
};

class CRenderSlideDataSkinPaintWeight : public CRenderSlideDataSkinPaint {
 public:
  explicit CRenderSlideDataSkinPaintWeight(CRenderControl* parent);
  // 1 on the rigid layer (start mode), else the member.
  float GetValue() const override;
  // Writes "Value" and the current mode's own weight ("ValueModeAim" in add mode, "ValueModeAdd"
  // in aim mode).
  void SetValue(float value) override;
  void OnRefresh() override;
  QString FormatFloatText(float value) const override { return FormatWithDigits(value, 2); }
  // A plain member edit (three decimals) bound to "Value" alone: the mode's own weight follows at
  // the next drag.
  CRenderObjectMemberEditData* OpenEdit() override;
  // A change of the paint mode brings back the new mode's own weight.
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

 protected:
  bool StepsOn(float& step) const override;

 private:
  std::atomic<bool> _modeChanged{false};
};

class CRenderSlideDataSkinPaintStrength : public CRenderSlideDataSkinPaint {
 public:
  explicit CRenderSlideDataSkinPaintStrength(CRenderControl* parent);
  float GetValue() const override;
  void OnRefresh() override;
  QString FormatFloatText(float value) const override { return FormatWithDigits(value, 3); }

 protected:
  bool StepsOn(float& step) const override;
};

class CRenderSlideDataSkinPaintRadius : public CRenderSlideDataSkinPaint {
 public:
  explicit CRenderSlideDataSkinPaintRadius(CRenderControl* parent);
  void OnRefresh() override;
  QString FormatFloatText(float value) const override { return FormatWithDigits(value, 3); }
  // The zone brush's size ("BlendshapeRadiusFactor", from 0.01) or the weight brush's
  // ("RadiusFactor", from 0.1).
  void SetMember(bool zones);
};

// The three labels: greyed out with the slider they name.
class CRenderTextPaintLabel : public CRenderText {
 public:
  enum Kind { Weight, Strength, Radius };
  CRenderTextPaintLabel(CRenderControl* parent, const CLocalString& name, Kind kind);
  void OnRefresh() override;

 private:
  Kind _kind;
};

// The brush profile: item 0 the soft brush, item 1 the hard brush ("Aux_Brush_1.png" and
// "Aux_Brush_2.png"), kept in "BrushType".
class CRenderComboBrush : public CRenderComboBitmapData {
 public:
  explicit CRenderComboBrush(CRenderControl* parent);
  int GetCount() override { return 2; }
  void PaintItem(const QRectangle& rect, const QRectangle& clip, int index, const RGBAi& colour) override;
  void OnRefresh() override;
};

// The paint-through button: its aux icon turns red while painting through.
class CRenderButtonStampBoxFrontBack : public CRenderButtonStampBox {
 public:
  CRenderButtonStampBoxFrontBack(CRenderControl* parent, const CLocalString& name);
  bool GetAuxColor(RGBAi& colour) override;
};

// Pushed while the weight brush is on in mode `mode`.
class CPaintModeButtonBehavior : public CNotifiedButtonBehavior {
 public:
  CPaintModeButtonBehavior(CRenderControl* button, int mode);
  bool IsPushed() override;

 private:
  int _mode;
};

class CPaintFrontBackButtonBehavior : public CNotifiedButtonBehavior {
 public:
  explicit CPaintFrontBackButtonBehavior(CRenderControl* button);
  bool IsPushed() override;
};

class CPaintScannerButtonBehavior : public CNotifiedButtonBehavior {
 public:
  explicit CPaintScannerButtonBehavior(CRenderControl* button);
  bool IsPushed() override;
};

class CPainterDialog : public CGenericDialog, public CAccessorSubscriptor {
 public:
  static CDialogReg<CPainterDialog> DialogReg;
  enum : unsigned {
    TitleText = 373,
    AddText = 593,
    AimText = 594,
    SmoothText = 596,
    SelectText = 595,
    BrushText = 604,
    FrontBackText = 592,
    ScannerText = 597,
    WeightLabelText = 625,
    StrengthLabelText = 622,
    RadiusLabelText = 615,
    WeightSliderText = 627,
    StrengthSliderText = 630,
    RadiusSliderText = 616
  };

  explicit CPainterDialog(CRenderControl* parent);
  ~CPainterDialog() override;

  // The open painter window, or null.
  static CPainterDialog* FindOpen();

  void Init() override;
  QString GetManualEntryURL() const override;
  // A change of the current character's start mode repaints the window.
  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}
  void OnRefresh() override;

  // The size slider follows the brush just switched on.
  void FollowBrush(bool zones);

  CRenderButtonStampBox* GetModeButton(int mode) const { return _modes[mode]; }
  CRenderComboBrush* GetBrushCombo() const { return _brush; }
  CRenderButtonStampBox* GetFrontBackButton() const { return _frontBack; }
  CRenderButtonStampBox* GetScannerButton() const { return _scanner; }
  CRenderSlideDataSkinPaintWeight* GetWeightSlider() const { return _weight; }
  CRenderSlideDataSkinPaintStrength* GetStrengthSlider() const { return _strength; }
  CRenderSlideDataSkinPaintRadius* GetRadiusSlider() const { return _radius; }
  CRenderTextPaintLabel* GetLabel(int kind) const { return _labels[kind]; }

 private:
  void OnInteractiveCommandChanged();

  // The painter window made last and still alive (a window made outside the dialog manager too).
  static CPainterDialog* s_open;

  CRenderButtonStampBox* _modes[4] = {};
  CRenderComboBrush* _brush = nullptr;
  CRenderButtonStampBox* _frontBack = nullptr;
  CRenderButtonStampBox* _scanner = nullptr;
  CRenderTextPaintLabel* _labels[3] = {};
  CRenderSlideDataSkinPaintWeight* _weight = nullptr;
  CRenderSlideDataSkinPaintStrength* _strength = nullptr;
  CRenderSlideDataSkinPaintRadius* _radius = nullptr;
  CSubscription<CPainterDialog> _toolSubscription;
  std::atomic<bool> _stale{false};
};

// ---- the six commands ----

// Sets the paint mode 0 (add and remove); also the one implementation of the four mode commands.
class CActionPaintModeAdd : public CUserAction {
  POM_USER_ACTION(CActionPaintModeAdd)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // In start mode only add (0) and select (3) are taken, into "PaintModeRigid"; otherwise the mode
  // goes into "PaintMode". "Paint Setting Changed" is sent in every case.
  static void StaticExecute(const CParamListBase& params, CParamList** results, int mode);
  // The weight brush is on.
  static bool CanSelfExec();
  static void SelfExec();
};

class CActionPaintModeAim : public CUserAction {
  POM_USER_ACTION(CActionPaintModeAim)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The weight brush is on and the current character is not in start mode.
  static bool CanSelfExec();
  static void SelfExec();
};

class CActionPaintModeSmooth : public CUserAction {
  POM_USER_ACTION(CActionPaintModeSmooth)
 public:
  // Mode 2, then the painter's smoothing neighbours are rebuilt.
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

class CActionPaintModeSelect : public CUserAction {
  POM_USER_ACTION(CActionPaintModeSelect)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Toggles painting through to back faces ("FrontBackPaint").
class CActionPaintFrontBack : public CUserAction {
  POM_USER_ACTION(CActionPaintFrontBack)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // A current character in the paint state.
  static bool CanSelfExec();
  static void SelfExec();
};

// Toggles the weight scanner ("Scanner").
class CActionPaintScanner : public CUserAction {
  POM_USER_ACTION(CActionPaintScanner)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};
