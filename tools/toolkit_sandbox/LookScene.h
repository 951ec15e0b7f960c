#pragma once

class CSandboxHost;

namespace sandbox {

constexpr int LookWidth = 480;
constexpr int LookHeight = 360;

// The interface look: the six interface fonts, formatted text, a dialog frame, a separator, the
// channel colours, a control with both scroll bars and a texture-cached control.
void DrawLook(CSandboxHost& host);

}  // namespace sandbox
