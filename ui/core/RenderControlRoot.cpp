/*
 * Turns key presses into commands and passes window-wide events down to the root's children. A key
 * press goes through the shortcut hook, and the resulting command runs through the action manager
 * once the previous one has been closed. Resize, refresh and invalidation fan out to the direct
 * children, while caption button ids act on the main window supplied by the shell hooks.
 */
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

namespace {

constexpr int kShift = 0x01000020;
constexpr int kControl = 0x01000021;
constexpr int kAlt = 0x01000023;
constexpr unsigned kAutoRepeat = 0x4000;
constexpr unsigned kOncePerPress = 0x80;

// The modifiers held with the key (1 Shift, 2 Control, 4 Alt), as the key event carried them.
unsigned Modifiers(unsigned flags) {
  // Shift held with Alt gives 1 | 4 = 5.
  return ((flags & CHostInput::FlagShift) ? 1u : 0u) | ((flags & CHostInput::FlagControl) ? 2u : 0u) |
         ((flags & CHostInput::FlagAlt) ? 4u : 0u);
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
  // While the modal stack is not empty no shortcut runs, and a pending curve board toggle stays
  // pending too.
  if (host && !host->GetModalStack().empty()) return false;
  const bool autoRepeat = (flags & kAutoRepeat) != 0;
  const CUiHooks& hooks = UiHooks();
  const CAtom command =
      hooks.shortcutAction ? hooks.shortcutAction(key, autoRepeat, Modifiers(flags)) : CAtom();
  if (!command.IsNull()) {
    unsigned actionFlags = 0;
    const bool registered = ActionFlags(command, actionFlags);
    // Auto-repeat drops only a registered command flagged once per press; an unregistered one
    // still goes to the manager.
    if (!(registered && (actionFlags & kOncePerPress) && autoRepeat)) {
      if (host) host->SetFocus(nullptr);
      RunCommand(command);
      if (host) host->Invalidate();
    }
  }
  // Tested after the command, so a request raised while it runs is served by the same key press.
  // The flag is cleared even when no hook is installed.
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
  // Loops over a copy, so a handler may change the child list without invalidating the iteration.
  const std::vector<CRenderControl*> children = GetChildren();
  for (CRenderControl* child : children) child->OnMainWindowResize(client);
}

void CRenderControlRoot::OnMenuButtonClicked(unsigned id) {
  // This range test lets the final else stand for 321 alone.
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
