#pragma once

#include <vector>

// Context menus of a keyed layer in the animation editors. Entry words are text identifiers of
// the context menu; 0 ends a list and MenuSeparator separates two groups.
namespace StackMenus {

enum : unsigned {
  MenuEnd = 0,
  MenuSeparator = 0xFFFFFFFFu,
  TextHideShowLayer = 356,
  TextEditLockLayer = 353,
  TextSetAdditive = 354,
  TextSetOverride = 355,
  TextRename = 1047,
  TextRenameTool = 1057,
  TextSelectAll = 1076,
  TextCreateFadeIn = 1477,
  TextCreateFadeOut = 1478,
  TextCreateKey = 1479,
  TextRemoveFadeIn = 1482,
  TextRemoveFadeOut = 1483,
  TextRemoveKeys = 1484,
  TextSelectFollowingKeys = 1488,
};

// Replaces `entries` with the time bar's menu: "Create key" on an empty place; on a key, removal,
// selection of the following keys, then the removal or creation of its fade-in and fade-out.
// The list ends with MenuEnd.
void SetupTimelineMenu(bool onEmptyPlace, bool keyHasFadeIn, bool keyHasFadeOut,
                       std::vector<unsigned>& entries);

// Appends the Mixer's layer menu to `entries`, ending with MenuEnd. When the first selected row
// is an additive layer, the third appended entry offers the override layer instead.
void SetupMixerMenu(bool firstSelectedIsAdditive, std::vector<unsigned>& entries);

}  // namespace StackMenus
