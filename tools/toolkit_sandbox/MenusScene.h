#pragma once

class CSandboxHost;

namespace sandbox {

constexpr int MenusWidth = 900;
constexpr int MenusHeight = 560;

// Menus, lists and trees: a context menu with a separator, a disabled entry, an icon and the lit
// parent row of its open sub-menu; a list with its focus frame and a selection band fading before a
// limit; a tree with lines and open and closed boxes; the picture of six dragged rows; the quit
// confirmation listing two modified documents.
void DrawMenus(CSandboxHost& host);

}  // namespace sandbox
