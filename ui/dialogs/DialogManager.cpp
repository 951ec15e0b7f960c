/*
 * Keeps the tool dialogs in step with the current document, its interface context and the saved
 * layout. Notifications about selection, document and watched members mostly just raise flags:
 * OnAfterCommand later refreshes the cached editing objects, and UpdateDialogPositions later
 * restores the layout. Restoring opens or closes the main dialogs according to the saved
 * positions, then places, docks and folds them. InterfaceConfigInit fills in missing saved
 * positions from the built-in layouts, and must have run before a restore can open dialogs that
 * have no saved position yet. Higher subsystems are reached through hooks that may be null.
 */
#include "ui/dialogs/DialogManager.h"

#include "app/actions/UserActionManager.h"
#include "app/preferences/DialogPosition.h"
#include "app/preferences/MainPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/PreferencesHooks.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/HookTables.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/Subscription.h"
#include "render/RenderEngine.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/HostServices.h"
#include "ui/core/InterfaceManager.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/dialogs/RenderDialog.h"

#include <cmath>
#include <cstdlib>

POM_HOOK_TABLE(CDialogManagerHooks, DialogManagerHooks);

CDialogManager* CDialogManager::_Instance = nullptr;

// These two atoms are stored as DockLeft or DockRight of a saved position to mean the edge of the
// screen instead of another dialog.
const CAtom CDialogManager::DockScreenLeftAtom("DockScreenLeft");
const CAtom CDialogManager::DockScreenRightAtom("DockScreenRight");

// RestoreDialogPositions walks this list in order, so it also sets the order in which dialogs are
// created. A name without a registration is skipped there.
const char* const CDialogManager::MainDialogClassNames[MainDialogCount] = {
    "CStackerDialog",       "CTransformDialog",     "CMixerDialog",    "CPickerDialog",
    "CTimelineDialog",      "CHierarchyDialog",     "CAnimBankDialog", "CCycleDialog",
    "CSpinnerDialog",       "CCharacterBankDialog", "CSkeletonDialog", "CSkinWorkshopDialog",
    "CPropertiesDialog",    "CFaceDialog",          "CPainterDialog",  "CAutoRiggerDialog",
    "CSpaceSwitchingDialog"};

namespace {

// One record of a default layout. Size-bar positions are unscaled pixels (0: none).
struct DefaultPlacement {
  const char* dialog;
  // The sign picks the edge. Values from 0 count tool window widths plus margin from the left; -1
  // is flush with the right margin, and -2 lies one such step further left.
  float posX;
  // Top of the dialog as a fraction of the host's height.
  float posY;
  uint16_t sizeBars[3];
  // Class name of the dialog linked under this one, or null. It is written as DockDown only when a
  // fresh layout is made.
  const char* dockedBelow;
  bool screenLeft;
  bool screenRight;
  uint32_t flags;
};

// Layout of context 0. A main dialog that is not listed gets no default position, so a restore
// keeps it closed until one is saved.
const DefaultPlacement RiggingLayout[] = {
    {"CTransformDialog", -1.f, 0.463333f, {350, 0, 0}, "CPickerDialog", false, false, 0},
    {"CPickerDialog", -1.f, 0.64f, {135, 0, 0}, nullptr, false, false, 0},
    {"CHierarchyDialog", 0.f, 0.2225f, {355, 0, 0}, "CPropertiesDialog", false, false, 0},
    {"CSpinnerDialog", -3.25f, 0.388333f, {0, 0, 0}, nullptr, false, false, 0},
    {"CCharacterBankDialog", 0.f, 0.1225f, {173, 0, 0}, "CHierarchyDialog", true, false, 0},
    {"CSkeletonDialog", -1.f, 0.105f, {0, 0, 0}, "CTransformDialog", false, true, 0},
    {"CSkinWorkshopDialog", -2.f, 0.226667f, {230, 0, 0}, "CFaceDialog", false, false, 0},
    {"CPropertiesDialog", 0.f, 0.4575f, {150, 0, 0}, nullptr, false, false, 0},
    {"CFaceDialog", -2.f, 0.605f, {235, 0, 0}, nullptr, false, false, 0},
    {"CPainterDialog", -2.f, 0.105f, {0, 0, 0}, "CSkinWorkshopDialog", false, false, 0},
};

// Layout of context 1. The same dialog can have another place, other size bars and another dock
// link than in the layout above.
const DefaultPlacement AnimationLayout[] = {
    {"CStackerDialog", -1.f, 0.116667f, {220, 0, 0}, "CTransformDialog", false, true, 0},
    {"CTransformDialog", -1.f, 0.f, {0, 0, 0}, nullptr, false, false, 0},
    {"CMixerDialog", -2.f, 0.116667f, {94, 0, 0}, "CPickerDialog", false, false, 0},
    {"CPickerDialog", -2.f, 0.625f, {300, 0, 0}, "CCycleDialog", false, false, 0},
    {"CTimelineDialog", 0.113895f, 0.838333f, {0, 0, 0}, nullptr, false, false, 0},
    {"CHierarchyDialog", 0.f, 0.465833f, {320, 0, 0}, "CPropertiesDialog", false, false, 0},
    {"CAnimBankDialog", 0.f, 0.119167f, {300, 0, 0}, "CHierarchyDialog", true, false, 0},
    {"CCycleDialog", -2.f, 0.825833f, {0, 0, 0}, nullptr, false, false, 0},
    {"CSpinnerDialog", -3.25f, 0.388333f, {0, 0, 0}, nullptr, false, false, 0},
    {"CPropertiesDialog", 0.f, 0.78f, {150, 0, 0}, nullptr, false, false, CDialogPosition::FlagFolded},
};

struct Layout {
  const DefaultPlacement* records;
  size_t count;
};

Layout LayoutOf(unsigned context) {
  if (context == 0) return {RiggingLayout, sizeof(RiggingLayout) / sizeof(RiggingLayout[0])};
  return {AnimationLayout, sizeof(AnimationLayout) / sizeof(AnimationLayout[0])};
}

// Returns null for a null name as well as for a class that is not registered, so callers need a
// single check.
CDialogRegBase* RegOf(const char* className) {
  return className ? CDialogRegBase::FindByClassName(QString::fromLatin1(className)) : nullptr;
}

// The dialog's saved position in `context`, or null; creates nothing.
CDialogPosition* PositionOrNot(unsigned context, CDialogRegBase* reg) {
  CPreferences* preferences = CPreferences::Get();
  if (!reg || !preferences->GetPreferences()) return nullptr;
  return preferences->GetDialogPositionOrNot(CPreferences::InterfaceContexts[context], reg->GetDialogAtom(),
                                             reg->IsSharedByContexts());
}

// The name atom of a default-layout dialog without its registration: the same atom the
// registration of that class has.
CAtom NameAtomOf(const char* className) {
  // "CPickerDialog" becomes "class CPickerDialog". The prefix must stay the same as in the
  // registrations' atoms, or saved positions would not be found again.
  return CAtom(QStringLiteral("class ") + QString::fromLatin1(className));
}

CDialogPosition* PositionOrNot(unsigned context, const char* className) {
  CPreferences* preferences = CPreferences::Get();
  if (!preferences->GetPreferences()) return nullptr;
  CDialogRegBase* reg = RegOf(className);
  // Without a registration to ask, only the spinner is taken as shared by both contexts.
  // InterfaceConfigInit repeats this choice, and the two must agree or it would look up and create
  // different records.
  const bool shared =
      reg ? reg->IsSharedByContexts() : QLatin1String(className) == QLatin1String("CSpinnerDialog");
  return preferences->GetDialogPositionOrNot(CPreferences::InterfaceContexts[context], NameAtomOf(className),
                                             shared);
}

CDataObject* CurrentScene() {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? workspace->GetCurrentSceneObject() : nullptr;
}

void InitPositionsHook() {
  CDialogManager::Get()->InterfaceConfigInit();
}

// The preferences reach the manager through their hook.
const bool s_installed = [] {
  // The lambda runs while the statics of this unit are initialised. The constant exists only to
  // trigger that, and its value is not read.
  PreferencesHooks().initDialogPositions = &InitPositionsHook;
  return true;
}();

}  // namespace

CDialogRegBase*& CDialogManager::SettingsDialogReg() {
  // Returned by reference, so the owner of the settings dialog can assign its registration here.
  // Until then it is null and FindSettingsDialog finds nothing.
  static CDialogRegBase* reg = nullptr;
  return reg;
}

CDialogManager* CDialogManager::Get() {
  // Created at first use, which also sets up the subscriptions. After Release the next call builds
  // a new manager.
  if (!_Instance) _Instance = new CDialogManager();
  return _Instance;
}

void CDialogManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CDialogManager::CDialogManager() {
  _selectionSubscription = std::make_unique<CSubscription<CDialogManager>>(
      CSelectionManager::SelectionChangedNotifier, this, &CDialogManager::OnSelectionChanged);
  _commandSubscription = std::make_unique<CSubscription<CDialogManager>>(
      CUserActionManager::AfterCommandEvent, this, &CDialogManager::OnAfterCommand);
  // May still be null this early; GetRoot then asks the host services again at each call.
  _root = CHostServices::GetMainRoot();
  FollowCurrentFile();
}

CDialogManager::~CDialogManager() = default;

bool CDialogManager::FollowCurrentFile() {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  if (!workspace) return false;
  CReference<CFileObject>* current = &workspace->GetCurrentDocumentReference();
  // Compares the address of the workspace's reference, not the document in it. A switch of
  // documents inside the same reference arrives through the proxy; only a different workspace
  // needs a new proxy, and only then is true returned.
  if (_fileProxy && _fileProxy->GetReference() == current) return false;
  _fileProxy = std::make_unique<CRefProxy<CReference<CFileObject>>>(this, current);
  return true;
}

void CDialogManager::OnProxyTargetChanged(const CRefProxyBase* proxy) {
  // Changes reported by another proxy are ignored.
  if (_fileProxy && proxy == _fileProxy.get()) OnFileChanged();
}

CRenderControl* CDialogManager::GetRoot() const {
  return _root ? _root : CHostServices::GetMainRoot();
}

void CDialogManager::Init() {
  FollowCurrentFile();
  // Called whether or not the proxy was renewed, so the scene state is set up in both cases.
  OnFileChanged();
}

int CDialogManager::GetInterfaceContext() const {
  CDataObject* scene = CurrentScene();
  if (!scene) return -1;
  auto hook = DialogManagerHooks().interfaceContext;
  // Without a hook a scene counts as context 0, and any nonzero answer becomes 1. The -1 above is
  // kept for "no scene", so callers must test the sign before using the result as an index.
  return hook && hook(scene) != 0 ? 1 : 0;
}

void CDialogManager::OnMainWindowResize(const QRectangle&) {
  _positionsNeedUpdate = true;
}

bool CDialogManager::UpdateDialogPositions() {
  // A workspace made (or replaced) since the manager last looked switched documents unheard.
  if (FollowCurrentFile()) OnFileChanged();
  // A resize of the main window seen here even when the host did not report it.
  const QRectangle client = CHostServices::GetClientRect();
  if (client != _lastClient) {
    _lastClient = client;
    _positionsNeedUpdate = true;
  }
  if (!_positionsNeedUpdate) return false;
  // The layout belongs to the current scene's context: without a scene there is none to restore,
  // and the request waits for one.
  const int context = GetInterfaceContext();
  // Leaves the flag set, so the layout is restored by a later call once a scene exists.
  if (context < 0) return false;
  // Cleared before the restore, so that a request raised while it runs is kept for the next call.
  _positionsNeedUpdate = false;
  return RestoreDialogPositions(unsigned(context), nullptr);
}

CRenderDialog* CDialogManager::FindDialog(CDialogRegBase* reg) const {
  if (!reg) return nullptr;
  for (CRenderDialog* dialog : _dialogs)
    if (dialog->GetRegistration() == reg) return dialog;
  return nullptr;
}

CRenderDialog* CDialogManager::FindSettingsDialog(CRenderDialog* dialog) const {
  CDialogRegBase* settingsReg = SettingsDialogReg();
  if (!settingsReg || !dialog) return nullptr;
  // Several settings dialogs can share the registration, so the owner has to match too.
  for (CRenderDialog* candidate : _dialogs)
    if (candidate->GetRegistration() == settingsReg && candidate->GetOwner() == dialog) return candidate;
  return nullptr;
}

CRenderDialog* CDialogManager::FindDock(CRenderDialog* dialog, const QPoint& topLeft, const QPoint& topRight,
                                        bool& byLeft) const {
  if (!_dialogs.count(dialog)) return nullptr;
  for (CRenderDialog* other : _dialogs) {
    if (other == dialog) continue;
    const QRectangle local = other->GetLocalRect();
    const QRectangle draw = other->GetDrawRect();
    // The dragged top edge must lie within 11 pixels of the row below the other dialog: with
    // bottom 299, tops from 289 to 311 match.
    const bool vertical = std::abs(topLeft.y() - (local.bottom + 1)) <= 11;
    if (!vertical) continue;
    // The left edges are compared first, so two dialogs of equal width dock by the left. When
    // nothing matches, byLeft is left as the caller set it.
    if (std::abs(topLeft.x() - local.left) <= 19) {
      byLeft = true;
      return other;
    }
    // The right edge is built from the drawn width: left 100 and a drawn span of 0 to 249 give
    // 350, so 331 to 369 match.
    if (std::abs(topRight.x() - (local.left + draw.right - draw.left + 1)) <= 19) {
      byLeft = false;
      return other;
    }
  }
  return nullptr;
}

bool CDialogManager::RestoreDialogPositions(unsigned context, CDialogRegBase* reg) {
  CRenderControl* root = GetRoot();
  const QRectangle client = CHostServices::GetClientRect();
  // Without a root or a client area there is nothing to place in, and contexts other than 0 and 1
  // have no layout.
  if (!root || client.IsEmpty() || context > 1) return false;
  const int W = client.right - client.left + 1;
  const int H = client.bottom - client.top + 1;
  const int m = CRenderEngine::DockLeftRightScreenMargin;
  const int wc = CRenderEngine::ControlWindowWidth;

  // Opening and closing.
  for (const char* className : MainDialogClassNames) {
    CDialogRegBase* r = RegOf(className);
    if (!r) continue;
    CRenderDialog* dialog = FindDialog(r);
    // When the registration answers true, the opening and closing steps below are skipped for this
    // dialog. It still takes part in the placing if it is open.
    if (r->RestoreForContext(dialog)) continue;
    CDialogPosition* position = PositionOrNot(context, r);
    // No saved position in this context means the dialog is closed here. If it is the one the
    // caller asked for, the restore stops with false before anything is placed.
    if (!position) {
      if (dialog) dialog->DestroyWindow();
      if (r == reg) return false;
      continue;
    }
    // A dialog that stays open drops its old dock links, which are rebuilt below from the saved
    // position; a missing one is created.
    if (dialog)
      dialog->ResetDockLinks();
    else
      r->CreateDialog(root);
  }
  if (_dialogs.empty()) return true;

  // Placing. Copy the set: docking and layout never create or end dialogs, but stay safe.
  const std::vector<CRenderDialog*> dialogs(_dialogs.begin(), _dialogs.end());
  for (CRenderDialog* dialog : dialogs) {
    // Checked again because the copied list could hold a dialog that has left the set since.
    if (!_dialogs.count(dialog)) continue;
    CDialogPosition* position = PositionOrNot(context, dialog->GetRegistration());
    if (!position) continue;
    const QRectangle local = dialog->GetLocalRect();
    const int w = local.right - local.left;
    if (!dialog->KeepsOwnPosition()) {
      const float posX = position->GetPosX();
      int x;
      // The small tolerance keeps a value just below 0 from rounding on the left side. With W
      // 1000, margin 10 and both widths 240, posX 0 gives x 10, 1 gives 260, -1 gives 749 and -2
      // gives 499.
      if (posX > -0.00001f)
        x = m + int(std::trunc(float(wc + m) * posX));
      else
        x = (W - 1 - m - w) + int(std::trunc(float(wc + m) * (posX + 1.f)));
      const int y = int(std::trunc(position->GetPosY() * float(H)));
      // A dock to the screen edge overrides the x computed from PosX, and the right edge wins if
      // both are set.
      if (position->GetDockLeft() == DockScreenLeftAtom) x = m;
      if (position->GetDockRight() == DockScreenRightAtom) x = W - 1 - w - m;
      // A dialog hanging under another is placed by that link, so moving it here would tear it
      // off. A fixed one keeps its place as well.
      if (!dialog->GetUpperDialog() && !(dialog->GetDialogStyle() & CRenderDialog::DialogFixedPosition))
        dialog->MoveWindow(x, y);
      // The partner is looked up by atom among the open dialogs; if it is closed, no link is made.
      if (!position->GetDockDown().IsNull()) {
        for (CRenderDialog* lower : _dialogs) {
          if (lower != dialog && lower->GetRegistration() &&
              lower->GetRegistration()->GetDialogAtom() == position->GetDockDown()) {
            dialog->SetDockDown(lower, position->GetDownDockIsByLeft());
            break;
          }
        }
      }
    }
    const std::vector<uint16_t>& bars = position->GetSizeBarPositions();
    // A position without size bars also skips the placement update and the folding below. The
    // first value goes to child 471 and the second to child 472.
    if (!bars.empty()) {
      if (auto* bar = dynamic_cast<CRenderSizeBar*>(dialog->GetChild(471))) bar->SetBarOffset(bars[0]);
      if (bars.size() >= 2)
        if (auto* bar = dynamic_cast<CRenderSizeBar*>(dialog->GetChild(472))) bar->SetBarOffset(bars[1]);
      // The bars need their offsets before the placement is updated, and folding comes last, on
      // the finished layout.
      CInterfaceManager::Get()->UpdatePlacement(dialog);
      if (auto* generic = dynamic_cast<CGenericDialog*>(dialog))
        generic->SetFolded((position->GetFlags() & CDialogPosition::FlagFolded) != 0);
    }
  }
  return true;
}

void CDialogManager::InterfaceConfigInit() {
  CPreferences* preferences = CPreferences::Get();
  if (!preferences->GetPreferences()) return;
  auto hasAny = [](unsigned context) {
    const Layout layout = LayoutOf(context);
    for (size_t i = 0; i < layout.count; ++i)
      if (PositionOrNot(context, layout.records[i].dialog)) return true;
    return false;
  };
  // Fresh means that at least one context has none of its default dialogs saved. It has to be
  // found out before the loop below starts adding positions.
  bool fresh = !(hasAny(0) && hasAny(1));
  const CFileObject* document = preferences->GetDocument();
  if (document && document->VersionNumberIsStrictlyPreviousTo(19, 3, 3, 9)) {
    for (unsigned context = 0; context < 2; ++context) {
      const Layout layout = LayoutOf(context);
      for (size_t i = 0; i < layout.count; ++i)
        if (CDialogPosition* position = PositionOrNot(context, layout.records[i].dialog)) position->Erase();
    }
    fresh = true;
  }
  const float scale = CRenderEngine::GetResourceScale(false);
  for (unsigned context = 0; context < 2; ++context) {
    const Layout layout = LayoutOf(context);
    for (size_t i = 0; i < layout.count; ++i) {
      const DefaultPlacement& record = layout.records[i];
      // A saved position is left untouched; only missing ones are filled in.
      if (PositionOrNot(context, record.dialog)) continue;
      CDialogRegBase* reg = RegOf(record.dialog);
      const bool shared =
          reg ? reg->IsSharedByContexts() : QLatin1String(record.dialog) == QLatin1String("CSpinnerDialog");
      CDialogPosition* position = preferences->GetDialogPosition(CPreferences::InterfaceContexts[context],
                                                                 NameAtomOf(record.dialog), shared);
      if (!position) continue;
      SetMemberValue(position, CDialogPosition::__PosX, record.posX);
      SetMemberValue(position, CDialogPosition::__PosY, record.posY);
      SetMemberValue(position, CDialogPosition::__Flags, record.flags);
      // A single record added to an existing layout gets no downward link, as the dialog it names
      // may have been placed elsewhere by the user.
      if (fresh && record.dockedBelow)
        SetMemberValue(position, CDialogPosition::__DockDown, NameAtomOf(record.dockedBelow));
      if (record.screenLeft) SetMemberValue(position, CDialogPosition::__DockLeft, DockScreenLeftAtom);
      if (record.screenRight) SetMemberValue(position, CDialogPosition::__DockRight, DockScreenRightAtom);
      std::vector<uint16_t> bars;
      // Zero entries are dropped and the others scaled to the interface size, rounded down: at
      // scale 1.5, 350 becomes 525 and 135 becomes 202.
      for (uint16_t v : record.sizeBars)
        if (v != 0) bars.push_back(uint16_t(std::trunc(float(v) * scale)));
      if (!bars.empty()) SetMemberValue(position, CDialogPosition::__SizeBarPositions, bars);
    }
  }
}

// ---- editing context ----

void CDialogManager::OnSelectionChanged() {
  if (CRenderControl* root = GetRoot()) root->SelectionChanged();
  // The cached editing objects are not read here; OnAfterCommand does it once, however many
  // selection changes came before.
  _refreshPending = true;
}

void CDialogManager::OnFileChanged() {
  CDataObject* scene = CurrentScene();
  _scene = scene;
  if (scene) {
    CDataObject* character = nullptr;
    // One variable takes the four results not needed here. The pose, animation, stack and
    // selection follow with the refresh requested below.
    CDataObject* unused = nullptr;
    if (auto hook = DialogManagerHooks().editingContext)
      hook(scene, character, unused, unused, unused, unused);
    _character = character;
    if (auto hook = DialogManagerHooks().setPainterScene) hook(scene);
    _positionsNeedUpdate = true;
  } else {
    _character = nullptr;
    // The painter must not keep a scene that is gone.
    if (auto hook = DialogManagerHooks().setPainterScene) hook(nullptr);
  }
  _refreshPending = true;
  // An interactive action begun on the former document must not run on into the new one.
  if (CUserActionManager* actions = CUserActionManager::GetOrNot()) actions->EndInteractiveAction();
  // This manager listens to the same notifier, so the root's controls hear of the switch through
  // OnSelectionChanged.
  CNotifyDispatcher::Get()->Post(CSelectionManager::SelectionChangedNotifier);
}

void CDialogManager::OnAfterCommand() {
  if (!_refreshPending) return;
  // Cleared even when there is no scene; OnFileChanged raises it again when the document changes.
  _refreshPending = false;
  CDataObject* scene = CurrentScene();
  if (!scene) return;
  CDataObject* character = nullptr;
  CDataObject* pose = nullptr;
  CDataObject* animation = nullptr;
  CDataObject* stack = nullptr;
  CDataObject* selection = nullptr;
  // The locals start as null, so without a hook the cached objects are reset instead of keeping
  // old pointers.
  if (auto hook = DialogManagerHooks().editingContext)
    hook(scene, character, pose, animation, stack, selection);
  _character = character;
  _animation = animation;
  _pose = pose;
  _stack = stack;
  _stackSelection = selection;
}

void CDialogManager::OnRefValueChanged(const CDataObject* object, const CAtom& member) {
  auto hook = DialogManagerHooks().watchedMemberChanged;
  // The hook sorts the change: 0 is ignored, 2 asks for a new layout and ends the interactive
  // action as well, and other values only request the refresh.
  const int kind = hook ? hook(object, member) : 0;
  if (kind == 0) return;
  _refreshPending = true;
  if (kind == 2) {
    _positionsNeedUpdate = true;
    if (CUserActionManager* actions = CUserActionManager::GetOrNot()) actions->EndInteractiveAction();
  }
}

void CDialogManager::OnRefDeleted(CReferenceBase*, CDataObject*) {
  // The deleted object may be one of the cached ones, so they are all read again after the
  // command.
  _refreshPending = true;
}
