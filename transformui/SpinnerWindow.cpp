// The Spinner window: its construction from the pad pictures, its painting and the refresh that
// follows the selection. The refresh steps that need the transform core (the buttons of a mode)
// and the meshes (the transform mode of a selection) are defined with the views.
#include "transformui/SpinnerDialog.h"

#include "animation/AnimStack.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegBase.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "transformui/SpinnerButtonGroups.h"
#include "transformui/SpinnerCircularSliders.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerZone.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"

// Builds the pad from its pictures at construction and afterwards keeps it in step with the
// current scene, character, pose, selection and mode. The constructor makes the quadrants, then
// the zone sets, then the buttons with their behaviors, value group and commands. From then on the
// change handlers mark the window dirty and leave the rebuilding to OnRefresh, which brings the
// mode up to date and shows or hides the zone sets by the mode, IsIK and IsRF. The static queries
// at the end reach the open window through the dialog manager and cope with there being none.
bool CSpinnerDialog::_wasHovering = false;
bool CSpinnerDialog::_pivotLikeBehavior = false;

namespace {

const CDataObjectRegBase* PreferenceNode() {
  return CSpinnerPreferences::ClassReg();
}

// Looks the class up by name at run time. A null object or a name with no registration gives
// false, so a negated test then reads as true; IsIK rules out a null object by testing for
// CControllerIK first.
bool IsKindOfNamed(const CDataObject* object, const char* className) {
  // Classes are registered under their type atom, "class " and the class name.
  CDataObjectRegBase* reg =
      CDataObjectRegBase::GetDataObjectReg(CAtom(QStringLiteral("class ") + QLatin1String(className)));
  return object && reg && object->IsKindOf(reg);
}

const CUserActionInfoBase* ActionNamed(const char* name) {
  const CAtom atom(name);
  return CUserActionManager::GetActionInfoBase(&atom);
}

CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

// Goes from the last selection entry to the object it hangs under, which is what the class tests
// in IsIK and IsRF need. No scene or no last entry gives null.
CDataObject* LastSelected() {
  CScene* scene = CurrentScene();
  CSelection* last = scene ? CSelectionManager::Get(scene)->GetLastSelection() : nullptr;
  return last ? last->GetParent() : nullptr;
}

struct ButtonEntry {
  const char* suffix;
  unsigned text;
};

// The twenty buttons in creation order: the suffix of their picture and their text.
constexpr ButtonEntry kButtons[CSpinnerDialog::ButtonCount] = {
    {"_MOVE", 662},
    {"_ROTATE", 666},
    {"_SCALE", 668},
    {"_ROTATE_INHERENT_CHILDREN", 667},
    {"_SCALE_COMPENSATE", 669},
    {"_PIVOT", 663},
    {"_LOCAL", 661},
    {"_WORLD", 676},
    {"_SCREEN", 670},
    {"_DISCREETE", 660},
    {"_CALIBRATION", 655},
    {"_SETPOINTOFVIEW", 657},
    {"_OPENFACEDRAWER", 658},
    {"_ADDFACE", 654},
    {"_RF_GLUED", 665},
    {"_RF_FLAT", 664},
    {"_STICKY_AIM", 672},
    {"_STICKY_2ND", 673},
    {"_STICKY_2ND_DIR", 674},
    {"_REWIND_TARGET", 659},
};

// For "_MOVE" this gives Spin_But_MOVE.png.
QString ButtonImage(const char* suffix) {
  return QStringLiteral("Spin_But%1.png").arg(QLatin1String(suffix));
}

}  // namespace

CDialogReg<CSpinnerDialog> CSpinnerDialog::DialogReg(&PreferenceNode, 1);

CSpinnerDialog::CSpinnerDialog(CRenderControl* parent) : CRenderDialog(parent, CLocalString(TitleText)) {
  // The preferences come first because LoadButtons passes them on to the value group and several
  // behaviors.
  _preferences = CSpinnerPreferences::Find();
  FollowCurrent();
  ModifyDialogStyle(DialogOptionsButton | DialogHelpButton | DialogActivationOnlyToFront, 0);

  const float scale = CRenderEngine::GetResourceScale(true);
  _window = controlpaint::LoadImage(QStringLiteral("Spin_Window.png"), scale * 0.5f);
  _background = controlpaint::LoadImage(QStringLiteral("Spin_Background.png"), scale);
  _slidersBackground = controlpaint::LoadImage(QStringLiteral("Spin_BShape_Sliders_Background.png"), scale);
  _empty = controlpaint::LoadImage(QStringLiteral("Spin_Empty.png"), scale);
  // The size must be set before LoadButtons, which gives the tween slider the client rectangle.
  controlpaint::SizeToImage(this, _window);

  // The children are created from the bottom up: quadrants, zones, buttons, and last the rails
  // that LoadButtons adds. Changing this order changes what lies over what.
  LoadBlendShapeZones();
  LoadZones(ZonesStandard, "Spin", 3);
  LoadZones(ZonesIK, "SpinIK", 4);
  LoadZones(ZonesScale, "SpinScale", 4);
  LoadZones(ZonesReverseFoot, "SpinRF", 4);
  LoadButtons();
  // FollowCurrent leaves the flag alone when there is no scene, character or pose, so it is set
  // here as well; the first refresh then chooses the zones to show.
  _dirty = true;
}

// Defined where the value groups' classes are complete, which their unique_ptr needs in order to
// delete them.
CSpinnerDialog::~CSpinnerDialog() = default;

void CSpinnerDialog::LoadBlendShapeZones() {
  // Quadrant i gets the number i + 1 and the bit 1 << i, so the four bits are 1, 2, 4 and 8.
  for (int i = 0; i < 4; ++i)
    _quadrants.push_back(new CRenderSpinnerBlendshapesQuadrant(this, i + 1, 1u << i));
  // A second pass, because each quadrant is given the whole list, which is complete only after the
  // first loop.
  for (CRenderSpinnerBlendshapesQuadrant* quadrant : _quadrants) quadrant->SetGroup(_quadrants);
}

// Makes count zones of one set from numbered pictures and appends them to _zones[set]. With the
// prefix SpinIK, the third zone (i = 2) takes SpinIK_3_Zone.png and its variants, the shape
// Spin_3_Zone_Detect.png and axis 1.
void CSpinnerDialog::LoadZones(int set, const char* prefix, int count) {
  // Numbers 1, 2, 3 carry the axes X, Z, Y; number 4 the zone of all axes (or the pole vector).
  static const int axes[] = {0, 2, 1, 3};
  const QString stem = QLatin1String(prefix) + QStringLiteral("_%1_Zone");
  // The plain zones move, turn or scale with the left button and turn the rotate ball with the
  // middle one; the reverse-foot and pole-vector zones choose their own commands.
  CRenderSpinnerZone::Actions plainActions;
  plainActions.left = plainActions.right = ActionNamed("TransformAxis");
  plainActions.middle = ActionNamed("TransformRotateBallBlenderStyle");
  for (int i = 0; i < count; ++i) {
    const QString numbered = stem.arg(i + 1);
    CRenderSpinnerZone::Images images;
    images.main = numbered + QStringLiteral(".png");
    images.active = numbered + QStringLiteral("_Act.png");
    images.focus = numbered + QStringLiteral("_Focus.png");
    images.disabled = numbered + QStringLiteral("_Disabled.png");
    // Every set detects through the standard zones' shapes; the fourth zone has none of them.
    if (i < 3) images.detect = QStringLiteral("Spin_%1_Zone_Detect.png").arg(i + 1);
    if (set == ZonesReverseFoot) images.extra = QStringLiteral("SpinRF_%1BIS_Zone_Act.png").arg(i + 1);
    CRenderSpinnerZone* zone = nullptr;
    // The reverse-foot set has classes of its own for the three axes and for the pole vector,
    // while the IK set departs from the plain class only in its fourth zone. The fourth scale zone
    // is a plain zone with axis 3. The cast gives both branches of the conditional one pointer
    // type.
    if (set == ZonesReverseFoot)
      zone = i < 3 ? new CRenderSpinnerZoneReverseFoot(this, images, axes[i], images.extra)
                   : static_cast<CRenderSpinnerZone*>(new CRenderSpinnerZonePoleVectorRF(this, images));
    else if (set == ZonesIK && i == 3)
      zone = new CRenderSpinnerZonePoleVectorIK(this, images);
    else
      zone = new CRenderSpinnerZone(this, images, axes[i], plainActions);
    _zones[set].push_back(zone);
  }
}

// Creates the buttons in table order, so that the Button constants index _buttons directly, then
// attaches behaviors and commands by those constants. The table and the constants must therefore
// change together.
void CSpinnerDialog::LoadButtons() {
  for (int index = 0; index < ButtonCount; ++index) {
    const ButtonEntry& entry = kButtons[index];
    const CLocalString text(entry.text);
    const QString image = ButtonImage(entry.suffix);
    CRenderSpinnerButtonCorolla* button = nullptr;
    // ButtonRotate to ButtonScaleCompensate must stay consecutive, since this range test picks the
    // switch buttons.
    if (index >= ButtonRotate && index <= ButtonScaleCompensate)
      button = new CRenderSpinnerButtonSwitch(this, text, image, index);
    else if (index == ButtonPointOfView)
      button = new CRenderSpinnerButtonToggleAndSwitchAndBlink(
          this, text, image, QStringLiteral("Spin_But%1_Alt.png").arg(QLatin1String(entry.suffix)));
    else if (index == ButtonLocal || index == ButtonWorld || index == ButtonScreen ||
             index == ButtonCalibration || index == ButtonRFGlued || index == ButtonRFFlat)
      button = new CRenderSpinnerButtonToggleAndSwitch(this, text, image, index == ButtonLocal);
    else
      button = new CRenderSpinnerButtonCorolla(this, text, image);
    _buttons.push_back(button);
  }

  auto modes = std::make_unique<CSpinnerMRSValue>(_preferences.Get());
  // The mode group takes the first five buttons of the table, _MOVE to _SCALE_COMPENSATE, through
  // a plain pointer and a count, so these must stay at the front.
  modes->GroupButtons(_buttons.data(), 5);
  // GetModeValueGroup returns the front of _valueGroups, so this group has to be the first one
  // added.
  _valueGroups.push_back(std::move(modes));

  CSpinnerPreferences* preferences = _preferences.Get();
  const std::vector<CRenderSpinnerButtonCorolla*> frames{_buttons[ButtonLocal], _buttons[ButtonWorld],
                                                         _buttons[ButtonScreen]};
  for (int i = 0; i < 3; ++i)
    frames[static_cast<size_t>(i)]->SetBehavior(new CSpinnerToggleFrameBehavior(frames, i, preferences));
  const std::vector<CRenderSpinnerButtonCorolla*> camera{_buttons[ButtonCalibration],
                                                         _buttons[ButtonPointOfView]};
  for (int i = 0; i < 2; ++i)
    camera[static_cast<size_t>(i)]->SetBehavior(
        new CSpinnerBlendShapesCameraButtonBehavior(camera, i, preferences));

  // Flat has index 0 here and glued 1, the reverse of their order in the button table.
  const std::vector<CRenderSpinnerButtonCorolla*> foot{_buttons[ButtonRFFlat], _buttons[ButtonRFGlued]};
  for (int i = 0; i < 2; ++i)
    foot[static_cast<size_t>(i)]->SetBehavior(new CSpinnerRFFlatGluedBehavior(foot, i, preferences));
  _buttons[ButtonPivot]->SetBehavior(new CSpinnerPivotBehavior(_buttons[ButtonPivot]));
  _buttons[ButtonDiscrete]->SetBehavior(new CSpinnerDiscreteBehavior(_buttons[ButtonDiscrete]));
  _buttons[ButtonFaceDrawer]->SetBehavior(
      new CSpinnerBlendshapeOpenBoxFaceDrawerBehavior(_buttons[ButtonFaceDrawer]));
  _buttons[ButtonStickyAim]->SetBehavior(new CSpinnerStickyAimBehavior(_buttons[ButtonStickyAim]));
  _buttons[ButtonStickySecond]->SetBehavior(
      new CSpinnerStickySecondAxisBehavior(_buttons[ButtonStickySecond]));
  _buttons[ButtonStickySecondDirection]->SetBehavior(
      new CSpinnerStickySecondAxisKeepDirectionBehavior(_buttons[ButtonStickySecondDirection]));

  // Buttons that run a command of their own.
  const struct {
    int button;
    const char* action;
  } commands[] = {
      {ButtonCalibration, "DisplayBlendShapesSight"}, {ButtonPointOfView, "SetBlendShapesPointOfView"},
      {ButtonCreateFace, "CreateBlendshapeFace"},     {ButtonRFGlued, "ToggleReverseFootFlatGlued"},
      {ButtonRFFlat, "ToggleReverseFootFlatGlued"},   {ButtonRewindTarget, "AnimatedCameraRollBackTarget"}};
  for (const auto& command : commands)
    if (const CUserActionInfoBase* info = ActionNamed(command.action))
      _buttons[static_cast<size_t>(command.button)]->SetActionInfo(info);
  _buttons[ButtonCreateFace]->SetBehavior(
      new CSpinnerCreateBlendshapeFaceBehavior(_buttons[ButtonCreateFace]));

  // The rails and the attenuation slider; the rails' dots lie over the quadrants and the buttons.
  LoadBlendshapeControls();
  _tweenSlider = new CRenderSpinnerCircularSliderTweenMachine(this);
  _tweenSlider->SetLocalRect(GetClientRect());
}

void CSpinnerDialog::Init() {
  _helpButton =
      new CRenderSpinnerButtonCorolla(this, CLocalString(HelpText), QStringLiteral("Spin_But_Help.png"));
  _settingsButton = new CRenderSpinnerButtonCorolla(this, CLocalString(SettingsText),
                                                    QStringLiteral("Spin_But_Settings.png"));
  // The title buttons tell the window at the press, as the dialog's own title buttons do.
  _helpButton->ModifyStyle(CRenderButton::StyleReportAtPress, 0);
  _settingsButton->ModifyStyle(CRenderButton::StyleReportAtPress, 0);
  CRenderDialog::Init();
  controlpaint::LoadImage(QStringLiteral("Blendshapes_Sight.png"), CRenderEngine::GetResourceScale(true));
}

QString CSpinnerDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/spinner");
}

void CSpinnerDialog::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle rect = GetDrawRect();
  if (!_window) {
    controlpaint::DrawMissingImage(rect);
    return;
  }
  spinnerpaint::DrawImage(_window, rect);
  const CSpinnerPreferences* preferences = _preferences.Get();
  // The test takes in every mode numbered from ModeBlendshapeFace upward, so a new mode's number
  // decides whether it gets the slider background.
  if (preferences && preferences->GetMode() >= ModeBlendshapeFace && _slidersBackground) {
    engine->EnableBlend(true);
    engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
    spinnerpaint::DrawImage(_slidersBackground, rect);
  }
}

// Compares the manager's current objects with the ones held and marks the window dirty only on a
// difference. It runs in the constructor and at each refresh, also when the window is not dirty,
// so it can itself start a rebuild.
void CSpinnerDialog::FollowCurrent() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  CDataObject* pose = manager ? manager->GetCurrentPose() : nullptr;
  if (_scene.Get() == scene && _character.Get() == character && _pose.Get() == pose) return;
  _scene = scene;
  _character = character;
  _pose = pose;
  OnProxyTargetChanged(nullptr);
}

// Follows the current objects first, because that step may set the flag tested below. The toggles'
// TreatStale also runs ahead of the test, whether or not the window is dirty.
void CSpinnerDialog::OnRefresh() {
  CRenderDialog::OnRefresh();
  FollowCurrent();
  for (CRenderSpinnerButtonCorolla* button : _buttons)
    if (auto* toggle = dynamic_cast<CSpinnerToggleBehavior*>(button->GetBehavior())) toggle->TreatStale();
  if (!_dirty) return;
  // Whatever made the window dirty may have changed the mode the group shows.
  for (const auto& group : _valueGroups) group->SetDirty();
  UpdateMode();
  UpdateTransformMode();
  const CSpinnerPreferences* preferences = _preferences.Get();
  // Read after the two updates above, so that a mode they change is the one used below. Without
  // preferences the move mode stands in.
  const int mode = preferences ? preferences->GetMode() : ModeMove;
  const bool ik = IsIK();
  const bool rf = IsRF();
  const bool scale = mode == ModeScale || mode == ModeScaleCompensated;
  const bool blendshape = GetModeGroup(mode) == 1;
  // Indexed by zone set, in the order of _zones. The standard zones show only when the IK,
  // reverse-foot, scale and blendshape tests all fail.
  const bool shown[ZoneSetCount] = {!ik && !rf && !scale && !blendshape, ik, scale, rf};
  for (int set = 0; set < ZoneSetCount; ++set)
    for (CRenderSpinnerZone* zone : _zones[set])
      if (zone->IsVisible() != shown[set]) zone->Show(shown[set]);
  SetModeButtons(static_cast<unsigned>(mode));
  for (const auto& group : _valueGroups) group->TreatRefresh();
  Invalidate();
}

void CSpinnerDialog::OnSelectionChanged() {
  _dirty = true;
  Invalidate();
}

void CSpinnerDialog::OnProxyTargetChanged(const CRefProxyBase*) {
  _dirty = true;
  Invalidate();
}

// Tests the sender together with the value name, so __Mode counts only when it comes from the
// preferences held here, and a character other than the one held changes nothing.
void CSpinnerDialog::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  const bool watched = (target == _scene.Get() &&
                        (name == CScene::__InterfaceContextIndex || name == CScene::__CurrentCharacter)) ||
                       (target == _character.Get() &&
                        (name == CCharacter::__Controllers || name == CCharacter::__CurrentAnim)) ||
                       (target == _preferences.Get() && name == CSpinnerPreferences::__Mode);
  // The change may come from the command thread: the refresh that the toolkit runs after every
  // command rebuilds the window on the GUI thread.
  if (watched) _dirty = true;
}

// True while the rotate mode is on, a stack is current and the last selected object is an IK
// controller that is no looker. An empty selection is ruled out before the class tests.
bool CSpinnerDialog::IsIK() const {
  const CSpinnerPreferences* preferences = _preferences.Get();
  const CDialogManager* manager = CDialogManager::GetOrNot();
  if (!preferences || preferences->GetMode() != ModeRotate || !manager || !manager->GetCurrentStack())
    return false;
  CScene* scene = CurrentScene();
  if (!scene || CSelectionManager::Get(scene)->GetSelectionCount() == 0) return false;
  CDataObject* last = LastSelected();
  return IsKindOfNamed(last, "CControllerIK") && !IsKindOfNamed(last, "CLooker");
}

// The mode, stack and selection conditions are those of IsIK; only the narrower class is added
// here.
bool CSpinnerDialog::IsRF() const {
  return IsIK() && IsKindOfNamed(LastSelected(), "CControllerReverseFoot");
}

// An index out of range, or a call before LoadButtons has filled the list, gives null instead of
// reading past the end.
CRenderSpinnerButtonCorolla* CSpinnerDialog::GetButton(int index) const {
  return index >= 0 && index < static_cast<int>(_buttons.size()) ? _buttons[static_cast<size_t>(index)]
                                                                 : nullptr;
}

const std::vector<CRenderSpinnerZone*>& CSpinnerDialog::GetZones(int set) const {
  // A reference must be returned, so an index out of range falls back to set 0.
  return _zones[set >= 0 && set < ZoneSetCount ? set : 0];
}

CSpinnerButtonValueBase* CSpinnerDialog::GetModeValueGroup() const {
  return _valueGroups.empty() ? nullptr : _valueGroups.front().get();
}

CSpinnerToggleBehavior* CSpinnerDialog::ToggleOf(int button) const {
  CRenderSpinnerButtonCorolla* control = GetButton(button);
  // Null both for a button that does not exist and for one whose behavior is not a toggle.
  return control ? dynamic_cast<CSpinnerToggleBehavior*>(control->GetBehavior()) : nullptr;
}

bool CSpinnerDialog::IsCameraGroupActive() const {
  const CSpinnerToggleBehavior* behavior = ToggleOf(ButtonCalibration);
  return behavior && behavior->IsGroupActive();
}

CSpinnerDialog* CSpinnerDialog::FindOpen() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? static_cast<CSpinnerDialog*>(manager->FindDialog(&DialogReg)) : nullptr;
}

// With no open window, out is left as the caller passed it. Otherwise it gets one entry per
// quadrant, in creation order, true where the quadrant is pushed.
void CSpinnerDialog::GetSelectedBlendshapeZones(std::vector<bool>& out) {
  const CSpinnerDialog* dialog = FindOpen();
  if (!dialog) return;
  out.assign(dialog->_quadrants.size(), false);
  for (size_t i = 0; i < dialog->_quadrants.size(); ++i) out[i] = dialog->_quadrants[i]->IsPushed();
}

bool CSpinnerDialog::GetHoveringInfo() {
  const CSpinnerDialog* dialog = FindOpen();
  return dialog && dialog->IsCursorHoverDescendants();
}
