#include "ui/core/RenderControlRoot.h"

#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "app/services/AppShellHooks.h"
#include "objectmodel/HookTables.h"
#include "ui/core/HostInput.h"
#include "ui/core/UiHooks.h"

#include <QWidget>

bool CRenderControlRoot::CurveboardNeedsToggle = false;

POM_HOOK_TABLE(CUiHooks, UiHooks);

std::map<int, CAtom>& UiKeyMap() {
  static std::map<int, CAtom> keys;
  return keys;
}

namespace {

constexpr int kShift = 0x01000020;
constexpr int kControl = 0x01000021;
constexpr int kAlt = 0x01000023;
constexpr unsigned kAutoRepeat = 0x4000;
constexpr unsigned kOncePerPress = 0x80;

// With Control or Shift held the key map is first asked for the key combined with them (Qt's
// modifier bits), then for the key alone.
CAtom ShortcutAction(int key, bool autoRepeat, unsigned flags) {
  if (UiHooks().shortcutAction) return UiHooks().shortcutAction(key, autoRepeat);
  const std::map<int, CAtom>& keys = UiKeyMap();
  const int modifiers = ((flags & CHostInput::FlagControl) ? int(Qt::ControlModifier) : 0) |
                        ((flags & CHostInput::FlagShift) ? int(Qt::ShiftModifier) : 0);
  auto found = modifiers ? keys.find(key | modifiers) : keys.end();
  if (found == keys.end()) found = keys.find(key);
  return found == keys.end() ? CAtom() : found->second;
}

// Whether the command is registered, and its registration flags.
bool ActionFlags(const CAtom& name, unsigned& flags) {
  CUserActionInfoBase* info = CUserActionManager::GetActionInfoBase(&name);
  if (!info) return false;
  flags = info->GetFlags();
  return true;
}

// Closes the previous command and runs `name` by itself.
void RunCommand(const CAtom& name) {
  CUserActionManager* manager = CUserActionManager::Get();
  manager->AfterMessage();
  manager->ExecuteActionSelf(name);
}

}  // namespace

bool CRenderControlRoot::OnKeyDown(int key, int, unsigned flags) {
  if (key == kShift || key == kControl || key == kAlt) return false;
  CControlHost* host = GetHost();
  if (host && !host->GetModalStack().empty()) return false;
  const bool autoRepeat = (flags & kAutoRepeat) != 0;
  const CAtom command = ShortcutAction(key, autoRepeat, flags);
  if (!command.IsNull()) {
    unsigned actionFlags = 0;
    const bool registered = ActionFlags(command, actionFlags);
    if (!(registered && (actionFlags & kOncePerPress) && autoRepeat)) {
      if (host) host->SetFocus(nullptr);
      RunCommand(command);
      if (host) host->Invalidate();
    }
  }
  if (CurveboardNeedsToggle) {
    if (UiHooks().toggleCurveboard) UiHooks().toggleCurveboard();
    CurveboardNeedsToggle = false;
  }
  return false;
}

void CRenderControlRoot::InvalidateHierarchy() {
  for (CRenderControl* child : GetChildren()) child->InvalidateHierarchy();
  _dirty = true;
  OnInvalidate();
  if (GetHost()) GetHost()->Invalidate();
}

void CRenderControlRoot::OnMainWindowResize(QRectangle const& client) {
  const std::vector<CRenderControl*> children = GetChildren();
  for (CRenderControl* child : children) child->OnMainWindowResize(client);
}

void CRenderControlRoot::OnMenuButtonClicked(unsigned id) {
  if (id < 319 || id > 321) return;
  const CAppShellHooks& hooks = AppShellHooks();
  QWidget* window = hooks.mainWindow ? hooks.mainWindow() : nullptr;
  if (!window) return;
  if (id == 319) {
    window->close();
  } else if (id == 320) {
    if (hooks.toggleFullScreen) hooks.toggleFullScreen();
  } else {
    window->showMinimized();
  }
}

void CRenderControlRoot::RefreshAll() {
  const std::vector<CRenderControl*> children = GetChildren();
  for (CRenderControl* child : children) child->Refresh();
}
