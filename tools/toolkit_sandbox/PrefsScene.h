#pragma once

class CSandboxHost;

namespace sandbox {

constexpr int PrefsWidth = 1120;
constexpr int PrefsHeight = 640;

// Preferences: the preferences window on the colour page with the colour picker open under its
// first colour box, the welcome dialog, and a selected thumbnail.
void DrawPrefs(CSandboxHost& host);

}  // namespace sandbox
