#pragma once

class CSandboxHost;

namespace sandbox {

constexpr int EditsWidth = 560;
constexpr int EditsHeight = 480;

// Edits and bound values: a focused edit with a selection, right-aligned float and degree edits, a
// disabled integer edit, a combo with its 20-item list open, checked, unchecked and hovered check
// boxes, a radio group and the log window with a message of each severity.
void DrawEdits(CSandboxHost& host);

}  // namespace sandbox
