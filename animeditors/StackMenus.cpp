/*
 * Fills lists of menu text ids from a few state flags, closing each list with MenuEnd; the
 * timeline menu starts afresh while the mixer menu extends what it is given.
 */
#include "animeditors/StackMenus.h"

#include <cstddef>

namespace StackMenus {

void SetupTimelineMenu(bool onEmptyPlace, bool keyHasFadeIn, bool keyHasFadeOut,
                       std::vector<unsigned>& entries) {
  entries.clear();
  if (onEmptyPlace) {
    entries.push_back(TextCreateKey);
  } else {
    entries.push_back(TextRemoveKeys);
    entries.push_back(TextSelectFollowingKeys);
    entries.push_back(keyHasFadeIn ? TextRemoveFadeIn : TextCreateFadeIn);
    entries.push_back(keyHasFadeOut ? TextRemoveFadeOut : TextCreateFadeOut);
  }
  entries.push_back(MenuEnd);
}

void SetupMixerMenu(bool firstSelectedIsAdditive, std::vector<unsigned>& entries) {
  // Taken before the insertion, since `entries` may already hold items: with three present, the
  // additive entry lands at index 5.
  const size_t first = entries.size();
  entries.insert(entries.end(),
                 {TextRename, TextRenameTool, TextSetAdditive, MenuSeparator, TextSelectAll, MenuEnd});
  if (firstSelectedIsAdditive) entries[first + 2] = TextSetOverride;
}

}  // namespace StackMenus
