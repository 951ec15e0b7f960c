#pragma once

class CSandboxHost;

namespace sandbox {

constexpr int ButtonsWidth = 1000;
constexpr int ButtonsHeight = 720;

// The interface toolkit's passive and clickable controls: every button variant idle, hovered,
// pushed and disabled, a link, a frame, an image and a missing one, a document tab strip, a size
// bar's grip, a message box with OK and Cancel and the data-privacy notice.
void DrawButtons(CSandboxHost& host);

}  // namespace sandbox
