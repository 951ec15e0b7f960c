#pragma once

class CSandboxHost;

namespace sandbox {

constexpr int DialogsWidth = 820;
constexpr int DialogsHeight = 520;

// Tool dialogs: two docked one below the other with the upper one active, a folded one, one with
// its close, help and options buttons, and one always widened.
void DrawDialogs(CSandboxHost& host);

}  // namespace sandbox
