/*
 * Implements the skin painting window: mode buttons, a brush combo, toggles and three sliders, all
 * views of the shared skin workshop preferences. Buttons run commands through the user action
 * manager; the commands write a preference and send the paint-setting event that the button
 * behaviours are built on. Sliders write their preference member directly and mark themselves
 * stale, also when the member changes elsewhere. On refresh the controls re-read the paint tool,
 * the mode and the character's start mode to decide what is enabled. In start mode the rigid layer
 * is painted, with its own mode member, a fixed brush and weight and strength shown as 1.
 */
#include "views/PainterDialog.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/edits/BoundMember.h"
#include "views/ActionPaint.h"
#include "views/PomeliaViewPainter.h"

#include <algorithm>
#include <cmath>

CDialogReg<CPainterDialog> CPainterDialog::DialogReg(nullptr, 0);
// Set at the end of the constructor and cleared by the destructor; FindOpen falls back on it.
CPainterDialog* CPainterDialog::s_open = nullptr;

namespace {

// The interface text font.
constexpr int kTextFont = 3;
const QString kModeFrame = QStringLiteral("Base_Br_Act.png");
// The in-place edits of the sliders: an empty name, light (black text on a light fill), gone once
// validated or unfocused.
constexpr unsigned kEmptyText = 620;
constexpr unsigned kInPlaceEditFlags = CRenderEdit::EditLightStyle | CRenderEdit::EditRenameInPlace;

CRenderingFont* HostFont() {
  return CHostServices::GetFont(kTextFont);
}

using Prefs = CSkinWorkshopPreferences;

Prefs* Preferences() {
  return painttool::Preferences();
}

bool WeightBrushOn() {
  const Prefs* preferences = Preferences();
  return preferences && preferences->GetPaintTool() == Prefs::PaintToolWeights;
}

// Wider than WeightBrushOn: any tool other than none counts, which is why the radius stays usable
// when the weight controls are off.
bool AnyBrushOn() {
  const Prefs* preferences = Preferences();
  return preferences && preferences->GetPaintTool() != Prefs::PaintToolNone;
}

void SendPaintSettingChanged() {
  // Commands send this after their write, so a listener that reads the preferences sees the new
  // setting.
  CNotifyDispatcher::Get()->Send(CUserActionManager::PaintSettingChangedEvent);
}

// The text before the first colon of a text: the label's words without their explanation.
QString LabelWords(const CLocalString& name) {
  const QString text = name;
  // For example "Radius: size of the brush" gives "Radius"; a text without a colon is kept whole.
  const int colon = text.indexOf(QLatin1Char(':'));
  return colon < 0 ? text : text.left(colon);
}

}  // namespace

// ---- sliders ----------------------------------------------------------------------------------

CRenderSlideDataSkinPaint::CRenderSlideDataSkinPaint(CRenderControl* parent, const CLocalString& name,
                                                     const CMemberStructAtom<float>& member, float minimum,
                                                     float maximum)
    : CRenderSlide<float>(parent, name), _member(&member) {
  // The preferences are fetched once here and read through Get() later; each use checks for null,
  // so a slider without preferences shows 0 and ignores writes.
  _preferences = Preferences();
  SetRange(minimum, maximum);
  SetColor(paintcolours::YellowSliders);
}

float CRenderSlideDataSkinPaint::GetValue() const {
  const auto* preferences = static_cast<const Prefs*>(_preferences.Get());
  return preferences ? _member->Value(preferences) : 0.f;
}

void CRenderSlideDataSkinPaint::SetValue(float value) {
  if (CDataObject* preferences = _preferences.Get()) SetMemberValue(preferences, *_member, value);
  // Writes can come from a worker thread as well as from the interface, so the repaint goes
  // through the any-thread helper with the `_stale` flag that OnRefresh hands on.
  boundmember::InvalidateFromAnyThread(this, _stale);
}

// Turns the mouse position into a value relative to where the drag began, so the thumb doesn't
// jump to the cursor. The full free width stands for the maximum: with maximum 1, width 200 and
// start 0.3, moving 50 pixels right gives 0.3 + 50 / 200 = 0.55. The width is kept at 1 or more to
// avoid dividing by zero.
float CRenderSlideDataSkinPaint::DragValueAt(int x, bool stepOn, float step) const {
  const float maximum = GetMaximum();
  float value = GetDragStartValue() + static_cast<float>(x - GetDragStartX()) * maximum /
                                          static_cast<float>(std::max(GetFreeWidth(), 1));
  if (stepOn) {
    // Snaps towards zero to a multiple of the step: 0.57 with step 0.25 gives trunc(2.28) * 0.25 =
    // 0.5. A step of practically zero is skipped, as it would be a divisor. Stepped values are
    // bounded below by 0, not by the slider's minimum.
    if (step > 0.00001f) value = std::trunc(value / step) * step;
    value = std::clamp(value, 0.f, maximum);
  } else {
    value = std::clamp(value, GetMinimum(), maximum);
  }
  // Rounds to two decimals: 0.557 truncates to 0.55, the remainder 0.007 exceeds 0.005 and the
  // result is 0.56, while 0.553 stays 0.55.
  const float hundredths = std::trunc(value * 100.f) / 100.f;
  return value - hundredths > 0.005f ? hundredths + 0.01f : hundredths;
}

void CRenderSlideDataSkinPaint::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  if (!IsDragging()) {
    CRenderSlide<float>::OnMouseMove(flags, point, part);
    return;
  }
  float step = 0.f;
  // StepsOn fills `step` as well as answering, so it has to run before DragValueAt uses the step.
  const bool stepOn = StepsOn(step);
  // SetValue is overridden by the weight slider, so dragging there also updates the weight
  // remembered for the mode.
  SetValue(DragValueAt(point.x(), stepOn, step));
  Invalidate();
}

void CRenderSlideDataSkinPaint::OnLButtonDblClk(unsigned, QPoint, unsigned) {
  OpenEdit();
}

CRenderObjectMemberEditData* CRenderSlideDataSkinPaint::OpenEdit() {
  CDataObject* preferences = _preferences.Get();
  // Without preferences there is no object for the edit to bind to, so none is opened and the
  // caller gets null.
  if (!preferences) return nullptr;
  return PlaceOverThumb(new CRenderObjectMemberEditDataSlide(this, CLocalString(kEmptyText), HostFont(),
                                                             preferences, *_member, GetMinimum(),
                                                             GetMaximum(), kInPlaceEditFlags));
}

CRenderObjectMemberEditData* CRenderSlideDataSkinPaint::PlaceOverThumb(CRenderObjectMemberEditData* edit) {
  const QRectangle thumb = GetThumbRect();
  // The edit overlaps the thumb by one pixel on each side: a thumb at 40 with width 30 gets an
  // edit at 39 with width 32.
  edit->OpenInPlace(thumb.left - 1, thumb.top, thumb.Width() + 2);
  return edit;
}

QString CRenderSlideDataSkinPaint::FormatWithDigits(float value, int digits) {
  // Values lie between 0 and 1, and the text omits the leading zero: 0.25 with 2 digits becomes
  // "0.250", and three characters from index 1 give ".25". One is handled apart, because cutting
  // its first character would leave ".00".
  if (std::fabs(value - 1.f) <= 0.00001f) return QStringLiteral("1.");
  const QString text = QString::number(static_cast<double>(value), 'f', 3);
  return text.mid(1, digits + 1);
}

void CRenderSlideDataSkinPaint::OnRefresh() {
  boundmember::InvalidateIfStale(this, _stale);
}

void CRenderSlideDataSkinPaint::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  // Compares with the member bound at the moment, so after Rebind changes to the former member no
  // longer repaint the slider.
  if (target == _preferences.Get() && name == *_member) boundmember::InvalidateFromAnyThread(this, _stale);
}

void CRenderSlideDataSkinPaint::Rebind(const CMemberStructAtom<float>& member, float minimum) {
  // Keeps the address, not a copy, so the member must outlive the slider. The maximum carries
  // over; just the minimum is replaced.
  _member = &member;
  SetRange(minimum, GetMaximum());
  Invalidate();
}

void CRenderSlideDataSkinPaint::SetEnabledLook(bool enabled) {
  EnableWindow(enabled);
  SetColor(enabled ? paintcolours::YellowSliders : paintcolours::DisabledSlider);
}

CRenderSlideDataSkinPaintWeight::CRenderSlideDataSkinPaintWeight(CRenderControl* parent)
    : CRenderSlideDataSkinPaint(parent, CLocalString(CPainterDialog::WeightSliderText), Prefs::__Value, 0.f,
                                1.f) {}

float CRenderSlideDataSkinPaintWeight::GetValue() const {
  // In start mode the slider shows full weight whatever is stored; the stored preference is not
  // changed.
  if (painttool::CurrentInStartMode()) return 1.f;
  return CRenderSlideDataSkinPaint::GetValue();
}

void CRenderSlideDataSkinPaintWeight::SetValue(float value) {
  // The shared value is written in each case; the copy per mode below only under the weight brush,
  // and only in add and aim mode. Smoothing and selecting therefore leave both remembered weights
  // alone.
  CRenderSlideDataSkinPaint::SetValue(value);
  Prefs* preferences = Preferences();
  if (!preferences || preferences->GetPaintTool() != Prefs::PaintToolWeights) return;
  // Each mode remembers its own weight: add mode in "ValueModeAim", aim mode in "ValueModeAdd".
  const int mode = painttool::CurrentPaintMode();
  if (mode == Prefs::PaintModeAdd)
    SetMemberValue(preferences, Prefs::__ValueModeAim, value);
  else if (mode == Prefs::PaintModeAim)
    SetMemberValue(preferences, Prefs::__ValueModeAdd, value);
}

CRenderObjectMemberEditData* CRenderSlideDataSkinPaintWeight::OpenEdit() {
  CDataObject* preferences = _preferences.Get();
  if (!preferences) return nullptr;
  // Same binding and range as the base slider's edit, but with the general edit class instead of
  // the slider-specific one.
  return PlaceOverThumb(new CRenderObjectMemberEditData(this, CLocalString(kEmptyText), HostFont(),
                                                        preferences, *_member, GetMinimum(), GetMaximum(),
                                                        kInPlaceEditFlags));
}

bool CRenderSlideDataSkinPaintWeight::StepsOn(float& step) const {
  const Prefs* preferences = Preferences();
  step = preferences ? preferences->GetWeightStep() : 0.f;
  return preferences && preferences->GetWeightStepOn();
}

void CRenderSlideDataSkinPaintWeight::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  // A change of mode brings back the weight last used in it. With 0.8 remembered for add and 0.3
  // for aim, switching to aim sets the value to 0.3, and switching back sets 0.8. The base
  // SetValue is called on purpose: the override would store the value just read a second time.
  if (target == _preferences.Get() && name == Prefs::__PaintMode) {
    const Prefs* preferences = Preferences();
    if (preferences && preferences->GetPaintTool() == Prefs::PaintToolWeights) {
      const int mode = painttool::CurrentPaintMode();
      // The write happens where the change happened: a mode command on the worker writes there.
      if (mode == Prefs::PaintModeAdd)
        CRenderSlideDataSkinPaint::SetValue(preferences->GetValueModeAim());
      else if (mode == Prefs::PaintModeAim)
        CRenderSlideDataSkinPaint::SetValue(preferences->GetValueModeAdd());
    }
  }
  // Called for each notification, as the base still has to react to changes of the weight member
  // itself.
  CRenderSlideDataSkinPaint::OnRefValueChanged(target, name);
}

void CRenderSlideDataSkinPaintWeight::OnRefresh() {
  const int mode = painttool::CurrentPaintMode();
  // Weight has a meaning only when adding or aiming, and start mode fixes it at 1, so in the other
  // cases the slider is greyed and takes no input.
  SetEnabledLook(WeightBrushOn() && !painttool::CurrentInStartMode() &&
                 (mode == Prefs::PaintModeAdd || mode == Prefs::PaintModeAim));
  CRenderSlideDataSkinPaint::OnRefresh();
}

CRenderSlideDataSkinPaintStrength::CRenderSlideDataSkinPaintStrength(CRenderControl* parent)
    : CRenderSlideDataSkinPaint(parent, CLocalString(CPainterDialog::StrengthSliderText), Prefs::__Strength,
                                0.01f, 1.f) {}

float CRenderSlideDataSkinPaintStrength::GetValue() const {
  // As with the weight, start mode shows full strength without touching the preference.
  if (painttool::CurrentInStartMode()) return 1.f;
  return CRenderSlideDataSkinPaint::GetValue();
}

bool CRenderSlideDataSkinPaintStrength::StepsOn(float& step) const {
  const Prefs* preferences = Preferences();
  step = preferences ? preferences->GetStrengthStep() : 0.f;
  return preferences && preferences->GetStrengthStepOn();
}

void CRenderSlideDataSkinPaintStrength::OnRefresh() {
  const Prefs* preferences = Preferences();
  // Strength also applies to smoothing, so unlike the weight it is switched off just for
  // selection, and in start mode by the next line.
  const bool off = !WeightBrushOn() || !preferences || preferences->GetPaintMode() == Prefs::PaintModeSelect;
  SetEnabledLook(!off && !painttool::CurrentInStartMode());
  CRenderSlideDataSkinPaint::OnRefresh();
}

CRenderSlideDataSkinPaintRadius::CRenderSlideDataSkinPaintRadius(CRenderControl* parent)
    : CRenderSlideDataSkinPaint(parent, CLocalString(CPainterDialog::RadiusSliderText), Prefs::__RadiusFactor,
                                CActionPaint::_sRadiusFactorMin, 1.f) {}

void CRenderSlideDataSkinPaintRadius::OnRefresh() {
  // The radius matters to each brush, not just the weight brush, and stays adjustable in start
  // mode.
  SetEnabledLook(AnyBrushOn());
  CRenderSlideDataSkinPaint::OnRefresh();
}

void CRenderSlideDataSkinPaintRadius::SetMember(bool zones) {
  // The blendshape brush has its own radius member and its own lower limit. Both change together,
  // so the slider never pairs one member with the other's minimum.
  if (zones)
    Rebind(Prefs::__BlendshapeRadiusFactor, CActionPaint::_sBlendshapeRadiusFactorMin);
  else
    Rebind(Prefs::__RadiusFactor, CActionPaint::_sRadiusFactorMin);
}

// ---- labels, combo, buttons -------------------------------------------------------------------

CRenderTextPaintLabel::CRenderTextPaintLabel(CRenderControl* parent, const CLocalString& name, Kind kind)
    : CRenderText(parent, name, LabelWords(name), CHostServices::GetFont(kTextFont),
                  paintcolours::EnabledLabel, paintcolours::LabelSecond, CRenderEngine::RenderTextOffset),
      _kind(kind) {
  ModifyStyle(StyleTransparent, 0);
}

void CRenderTextPaintLabel::OnRefresh() {
  const Prefs* preferences = Preferences();
  bool enabled = false;
  // The conditions mirror those of the matching sliders, except that start mode does not disable a
  // label.
  switch (_kind) {
    case Weight: {
      const int mode = painttool::CurrentPaintMode();
      enabled = WeightBrushOn() && (mode == Prefs::PaintModeAdd || mode == Prefs::PaintModeAim);
      break;
    }
    case Strength:
      enabled = WeightBrushOn() && preferences && preferences->GetPaintMode() != Prefs::PaintModeSelect;
      break;
    case Radius:
      enabled = AnyBrushOn();
      break;
  }
  // The two flags are opposites when the state is already right, so equality means it must change:
  // wanted enabled (true) while disabled (true) enables the label. The refresh repaints nothing
  // otherwise.
  if (enabled == IsDisabled()) {
    EnableWindow(enabled);
    Invalidate();
  }
}

CRenderComboBrush::CRenderComboBrush(CRenderControl* parent)
    : CRenderComboBitmapData(parent, CLocalString(CPainterDialog::BrushText),
                             QStringLiteral("Aux_Brush_%1.png"), Preferences(), Prefs::__BrushType, 2) {
  ModifyStyle(StyleOpensOver, 0);
  SetInset(3);
  SetTint(paintcolours::BrushCombo);
}

void CRenderComboBrush::PaintItem(const QRectangle& rect, const QRectangle& clip, int index,
                                  const RGBAi& colour) {
  // The bitmap combo's images are 1, 1, 2: item 0 shows image 1 and item 1 image 2.
  CRenderComboBitmapData::PaintItem(rect, clip, index <= 0 ? index : index + 1, colour);
}

void CRenderComboBrush::OnRefresh() {
  CRenderComboBitmapData::OnRefresh();
  // Read before the branch below alters the selection, so the last line can tell whether the drawn
  // item is out of date.
  const int shown = GetSel();
  if (painttool::CurrentInStartMode()) {
    // The rigid layer is painted with the hard brush.
    StoreSel(1);
    EnableWindow(false);
  } else {
    // Outside start mode the selection is read again from the preference, which replaces the fixed
    // hard brush after start mode ends.
    RefreshValue();
    EnableWindow(WeightBrushOn());
  }
  // Runs in every frame: only a profile or state other than the one drawn repaints the window.
  if (GetSel() != shown) Invalidate();
}

CRenderButtonStampBoxFrontBack::CRenderButtonStampBoxFrontBack(CRenderControl* parent,
                                                               const CLocalString& name)
    : CRenderButtonStampBox(parent, name, kModeFrame, QStringLiteral("Aux_Br_Front_Back.png")) {}

bool CRenderButtonStampBoxFrontBack::GetAuxColor(RGBAi& colour) {
  const Prefs* preferences = Preferences();
  // Returning false leaves `colour` unwritten; the paint-through colour is given only while the
  // option is on.
  if (!preferences || !preferences->GetFrontBackPaint()) return false;
  colour = paintcolours::PaintThrough;
  return true;
}

CPaintModeButtonBehavior::CPaintModeButtonBehavior(CRenderControl* button, int mode)
    : CNotifiedButtonBehavior(button, CUserActionManager::PaintSettingChangedEvent), _mode(mode) {}

bool CPaintModeButtonBehavior::IsPushed() {
  // No mode button looks pressed while another tool is active, even though the mode itself stays
  // stored.
  return WeightBrushOn() && painttool::CurrentPaintMode() == _mode;
}

CPaintFrontBackButtonBehavior::CPaintFrontBackButtonBehavior(CRenderControl* button)
    : CNotifiedButtonBehavior(button, CUserActionManager::PaintSettingChangedEvent) {}

bool CPaintFrontBackButtonBehavior::IsPushed() {
  const Prefs* preferences = Preferences();
  return preferences && preferences->GetFrontBackPaint();
}

CPaintScannerButtonBehavior::CPaintScannerButtonBehavior(CRenderControl* button)
    : CNotifiedButtonBehavior(button, CUserActionManager::PaintSettingChangedEvent) {}

bool CPaintScannerButtonBehavior::IsPushed() {
  const Prefs* preferences = Preferences();
  // The scanner option can stay on in the preferences while its button is up, because the weight
  // brush must be active too. The front-back button has no such condition.
  return WeightBrushOn() && preferences && preferences->GetScanner();
}

// ---- the window -------------------------------------------------------------------------------

CPainterDialog::CPainterDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)),
      _toolSubscription(CUserActionManager::InteractiveCommandChangedEvent, this,
                        &CPainterDialog::OnInteractiveCommandChanged) {
  SetTitle(QString(CLocalString(TitleText)));
  // No particular character is named, so OnValueChanged filters for the current one. The
  // destructor must unregister with the same arguments.
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CCharacter::__StartMode, this, nullptr);
  struct ModeButton {
    unsigned text;
    const char* aux;
    const CUserActionInfoBase* command;
  };
  // The order matters: the index of an entry is passed to its button behaviour as the paint mode,
  // and IsPushed compares it with the current mode. Reordering the table without the mode values
  // would light the wrong button.
  const ModeButton modes[4] = {{AddText, "Aux_Br_Add.png", &CActionPaintModeAdd::ActionInfo},
                               {AimText, "Aux_Br_Aim.png", &CActionPaintModeAim::ActionInfo},
                               {SmoothText, "Aux_Br_Smooth.png", &CActionPaintModeSmooth::ActionInfo},
                               {SelectText, "Aux_Br_Select.png", &CActionPaintModeSelect::ActionInfo}};
  for (int mode = 0; mode < 4; ++mode) {
    auto* button = new CRenderButtonStampBox(this, CLocalString(modes[mode].text), kModeFrame,
                                             QString::fromLatin1(modes[mode].aux));
    button->SetBehavior(new CPaintModeButtonBehavior(button, mode));
    button->SetActionInfo(modes[mode].command);
    _modes[mode] = button;
  }
  _brush = new CRenderComboBrush(this);
  _frontBack = new CRenderButtonStampBoxFrontBack(this, CLocalString(FrontBackText));
  _frontBack->SetBehavior(new CPaintFrontBackButtonBehavior(_frontBack));
  _frontBack->SetActionInfo(&CActionPaintFrontBack::ActionInfo);
  _scanner = new CRenderButtonStampBox(this, CLocalString(ScannerText), kModeFrame,
                                       QStringLiteral("Aux_Br_Scanner.png"));
  _scanner->SetBehavior(new CPaintScannerButtonBehavior(_scanner));
  _scanner->SetActionInfo(&CActionPaintScanner::ActionInfo);
  // Labels are stored by kind, while Init pairs them by row with the weight, strength and radius
  // sliders. The kinds must therefore keep the values 0, 1 and 2 in that order.
  _labels[CRenderTextPaintLabel::Weight] =
      new CRenderTextPaintLabel(this, CLocalString(WeightLabelText), CRenderTextPaintLabel::Weight);
  _labels[CRenderTextPaintLabel::Strength] =
      new CRenderTextPaintLabel(this, CLocalString(StrengthLabelText), CRenderTextPaintLabel::Strength);
  _labels[CRenderTextPaintLabel::Radius] =
      new CRenderTextPaintLabel(this, CLocalString(RadiusLabelText), CRenderTextPaintLabel::Radius);
  _weight = new CRenderSlideDataSkinPaintWeight(this);
  _strength = new CRenderSlideDataSkinPaintStrength(this);
  _radius = new CRenderSlideDataSkinPaintRadius(this);
  ModifyDialogStyle(DialogHelpButton, 0);
  painttool::UpdatePaintTool();
  s_open = this;
}

CPainterDialog::~CPainterDialog() {
  // A later window may have taken over the pointer; clearing it then would hide a window that is
  // still open.
  if (s_open == this) s_open = nullptr;
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CCharacter::__StartMode, this, nullptr);
}

CPainterDialog* CPainterDialog::FindOpen() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  // The window known to the dialog manager has precedence; the static pointer covers one that the
  // manager does not find or that is of another type.
  if (auto* dialog = manager ? dynamic_cast<CPainterDialog*>(manager->FindDialog(&DialogReg)) : nullptr)
    return dialog;
  return s_open;
}

void CPainterDialog::Init() {
  CRenderDialog::Init();
  constexpr int kMargin = 4;
  constexpr int kGap = 2;
  const int top = CRenderEngine::ControlWindowClosedHeight + kGap;
  const int width = CRenderEngine::ControlWindowWidth;
  // First row: the four modes, then the brush combo filling the rest.
  int x = kMargin;
  int rowHeight = 0;
  for (CRenderButtonStampBox* button : _modes) {
    button->MoveWindow(x, top);
    x += button->GetLocalRect().Width() + kGap;
    // Buttons keep their own size; the tallest one sets the height of the row and of the combo
    // beside it.
    rowHeight = std::max(rowHeight, button->GetLocalRect().Height());
  }
  // The combo takes what is left up to the right margin: with width 200 and x = 110 it is 200 - 4
  // - 110 = 86 wide. The lower bound of 8 prevents a zero or negative width.
  _brush->ResizeWindow(std::max(width - kMargin - x, 8), rowHeight);
  _brush->MoveWindow(x, top);
  // Second row: paint-through and the scanner.
  const int second = top + rowHeight + kGap;
  _frontBack->MoveWindow(kMargin, second);
  _scanner->MoveWindow(kMargin + _frontBack->GetLocalRect().Width() + kGap, second);
  int y = second + std::max(_frontBack->GetLocalRect().Height(), _scanner->GetLocalRect().Height()) + kGap;
  // The three sliders with their labels at the left.
  int labelWidth = 0;
  for (CRenderTextPaintLabel* label : _labels)
    labelWidth = std::max(labelWidth, label->GetLocalRect().Width());
  CRenderSlideDataSkinPaint* sliders[3] = {_weight, _strength, _radius};
  for (int row = 0; row < 3; ++row) {
    const int sliderX = kMargin + labelWidth + kGap;
    const int sliderHeight = sliders[row]->GetLocalRect().Height();
    sliders[row]->ResizeWindow(std::max(width - kMargin - sliderX, 16), sliderHeight);
    sliders[row]->MoveWindow(sliderX, y);
    const int labelHeight = _labels[row]->GetLocalRect().Height();
    // Centres the label on its slider: heights 20 and 14 put it 3 pixels lower than the slider's
    // top.
    _labels[row]->MoveWindow(kMargin, y + (sliderHeight - labelHeight) / 2);
    y += std::max(sliderHeight, labelHeight) + kGap;
  }
  // `y` already lies one gap past the last row, so the window height follows the content.
  ResizeWindow(width, y + kMargin);
  OnResize();
}

QString CPainterDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/skin-workshop");
}

void CPainterDialog::OnValueChanged(const CDataObject* object, const CAtom& name) {
  // The null test keeps a notification without an object from matching when there is no current
  // character. Start mode changes of other characters are ignored.
  if (object && object == painttool::CurrentCharacter() && name == CCharacter::__StartMode) {
    boundmember::InvalidateFromAnyThread(this, _stale);
  }
}

void CPainterDialog::OnRefresh() {
  // Uses up the mark that OnValueChanged may have left from another thread, before the base
  // refresh.
  boundmember::InvalidateIfStale(this, _stale);
  CGenericDialog::OnRefresh();
}

void CPainterDialog::FollowBrush(bool zones) {
  // Passes the kind of brush to the radius slider alone, as weight and strength have a single
  // member each.
  if (_radius) _radius->SetMember(zones);
}

void CPainterDialog::OnInteractiveCommandChanged() {
  // The active command may have changed the tool, so it is updated before the repaint that shows
  // the controls for it.
  painttool::UpdatePaintTool();
  Invalidate();
}

// ---- commands ---------------------------------------------------------------------------------

CUserActionInfo<CActionPaintModeAdd> CActionPaintModeAdd::ActionInfo("CActionPaintModeAdd", 0);
CUserActionInfo<CActionPaintModeAim> CActionPaintModeAim::ActionInfo("CActionPaintModeAim", 0);
CUserActionInfo<CActionPaintModeSmooth> CActionPaintModeSmooth::ActionInfo("CActionPaintModeSmooth", 0);
CUserActionInfo<CActionPaintModeSelect> CActionPaintModeSelect::ActionInfo("CActionPaintModeSelect", 0);
CUserActionInfo<CActionPaintFrontBack> CActionPaintFrontBack::ActionInfo("CActionPaintFrontBack", 0);
CUserActionInfo<CActionPaintScanner> CActionPaintScanner::ActionInfo("CActionPaintScanner", 0);

// Shared by the four mode commands. In start mode the choice goes to a separate member, so the
// mode used for ordinary layers survives a visit to the rigid layer. Asking for aim or smooth
// there writes nothing, yet the event is still sent.
void CActionPaintModeAdd::StaticExecute(const CParamListBase&, CParamList**, int mode) {
  if (Prefs* preferences = Preferences()) {
    if (painttool::CurrentInStartMode()) {
      // The rigid layer is only painted by addition, removal and selection.
      if (mode == Prefs::PaintModeAdd || mode == Prefs::PaintModeSelect)
        SetMemberValue(preferences, Prefs::__PaintModeRigid, int32_t(mode));
    } else {
      SetMemberValue(preferences, Prefs::__PaintMode, int32_t(mode));
    }
  }
  SendPaintSettingChanged();
}

void CActionPaintModeAdd::Execute(const CParamListBase& params, CParamList** results) {
  StaticExecute(params, results, Prefs::PaintModeAdd);
}

bool CActionPaintModeAdd::CanSelfExec() {
  return WeightBrushOn();
}

void CActionPaintModeAdd::SelfExec() {
  // Going through the manager with empty parameters, instead of calling Execute directly, makes a
  // button press an ordinary user action; the other commands here do the same.
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionPaintModeAim::Execute(const CParamListBase& params, CParamList** results) {
  CActionPaintModeAdd::StaticExecute(params, results, Prefs::PaintModeAim);
}

bool CActionPaintModeAim::CanSelfExec() {
  // Matches StaticExecute, which ignores aim in start mode, so the command is not offered where it
  // would have no effect.
  return WeightBrushOn() && !painttool::CurrentInStartMode();
}

void CActionPaintModeAim::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionPaintModeSmooth::Execute(const CParamListBase& params, CParamList** results) {
  CActionPaintModeAdd::StaticExecute(params, results, Prefs::PaintModeSmooth);
  // Smoothing needs the connectivity arrays, so they are computed as soon as the mode is chosen.
  // This also runs when start mode made the mode change a no-op.
  CPomeliaViewPainter::Get()->ComputeConnArraysMapForSmooth();
}

bool CActionPaintModeSmooth::CanSelfExec() {
  // Smoothing has the same conditions as aim: the weight brush is on and the character is not in
  // start mode.
  return CActionPaintModeAim::CanSelfExec();
}

void CActionPaintModeSmooth::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionPaintModeSelect::Execute(const CParamListBase& params, CParamList** results) {
  CActionPaintModeAdd::StaticExecute(params, results, Prefs::PaintModeSelect);
}

bool CActionPaintModeSelect::CanSelfExec() {
  // Selection is accepted by StaticExecute in start mode too, so the weight brush is the sole
  // condition.
  return WeightBrushOn();
}

void CActionPaintModeSelect::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionPaintFrontBack::Execute(const CParamListBase&, CParamList**) {
  // A toggle: the new value is the opposite of the stored one, so running the command twice
  // restores the setting.
  if (Prefs* preferences = Preferences())
    SetMemberValue(preferences, Prefs::__FrontBackPaint, !preferences->GetFrontBackPaint());
  SendPaintSettingChanged();
}

bool CActionPaintFrontBack::CanSelfExec() {
  // Depends on the paint state of the current character rather than on the weight brush, unlike
  // the scanner.
  return painttool::InPaintState(painttool::CurrentCharacter());
}

void CActionPaintFrontBack::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionPaintScanner::Execute(const CParamListBase&, CParamList**) {
  // Toggles like the front-back command; without preferences nothing is written, but the event
  // still goes out.
  if (Prefs* preferences = Preferences())
    SetMemberValue(preferences, Prefs::__Scanner, !preferences->GetScanner());
  SendPaintSettingChanged();
}

bool CActionPaintScanner::CanSelfExec() {
  return WeightBrushOn();
}

void CActionPaintScanner::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}
