/*
 * Decides which ghosts an object shows, and how strongly, before anything is drawn. RenderGhosts
 * reads the settings from the preferences, has ComputeObjectGhosts find the stack through the
 * object's character and current animation, and then calls the drawer once per entry.
 * ComputeObjectGhosts chooses between ghosts at neighbouring frames and ghosts at the stack's
 * keys. Both list builders work from their arguments alone and fill each side through AppendSide.
 */
#include "views/AnimationGhosts.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/StackerPreferences.h"
#include "objectmodel/FileObject.h"
#include "render/RenderManager.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/host/CustomControlGL.h"

#include <algorithm>

namespace animationghosts {

namespace {

// a modulo m in [0, m); 0 when m is not positive.
int64_t NonNegativeModulo(int64_t a, int64_t m) {
  if (m <= 0) return 0;
  // The remainder takes the sign of `a` in C++, so -1 modulo 4 comes out as -1 and is lifted to 3.
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

void AppendSide(std::vector<AnimationGhost>& ghosts, unsigned n, const RGBAi& colour,
                const std::function<int32_t(unsigned k)>& frameOf) {
  // The fade follows the `n` given here, so key ghosts fade over the count left after sharing out,
  // not over the count wanted. An `n` of 0 adds nothing.
  for (unsigned k = 1; k <= n; ++k) ghosts.push_back({frameOf(k), colour, GhostOpacity(k, n)});
}

}  // namespace

float GhostOpacity(unsigned k, unsigned n) {
  // This also keeps n - 1 from being zero in the division below. Five ghosts have a step of 0.1
  // and get 0.5, 0.4, 0.3, 0.2 and 0.1.
  if (n <= 1 || k <= 1) return 0.5f;
  return 0.5f - static_cast<float>(k - 1) * (0.4f / static_cast<float>(n - 1));
}

std::vector<AnimationGhost> ComputeFrameGhosts(int32_t frame, uint32_t flagsNoModify,
                                               const GhostSettings& settings) {
  std::vector<AnimationGhost> ghosts;
  // Frames are computed in 64 bits and kept when they fit: a ghost never wraps round the int range.
  const auto at = [frame](int64_t offset) {
    // A sum beyond either end of the range lands on the limit itself, so several ghosts can share
    // that frame.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{frame} + offset, INT32_MIN, INT32_MAX));
  };
  if (flagsNoModify & CAnimStack::ShowPreviousGhosts)
    AppendSide(ghosts, settings.nbPreviousGhosts, settings.previousColour,
               [&](unsigned k) { return at(-int64_t{k}); });
  if (flagsNoModify & CAnimStack::ShowNextGhosts)
    AppendSide(ghosts, settings.nbNextGhosts, settings.nextColour,
               [&](unsigned k) { return at(int64_t{k}); });
  return ghosts;
}

// Example: times 0, 10, 20, 30 at frame 10 with ten ghosts wanted on each side. The frame stands
// on index 1, so two keys are available, the shares become one and one, and the ghosts are at 0
// and 20.
std::vector<AnimationGhost> ComputeKeyGhosts(int32_t frame, const std::vector<int32_t>& times, bool looping,
                                             uint32_t flagsNoModify, const GhostSettings& settings) {
  std::vector<AnimationGhost> ghosts;
  const int64_t n = static_cast<int64_t>(times.size());
  if (n == 0) return ghosts;
  const int64_t last = n - 1;

  int64_t current = frame;
  if (looping) {
    const int64_t first = times.front();
    const int64_t end = times.back();
    // With keys from 0 to 30, frame 35 becomes 5, frame -5 becomes 25 and the closing time 30
    // becomes 0.
    current = first == end ? first : first + NonNegativeModulo(current - first, end - first);
  }

  // The first key at or after the frame, searching no further than the last entry.
  int64_t f = 0;
  while (f < last && times[static_cast<size_t>(f)] < current) ++f;
  // A frame past the last entry leaves `f` on that entry with this false: previous ghosts then
  // begin at the entry before it and next ghosts wrap round to the first key.
  const bool onKey = times[static_cast<size_t>(f)] == current;

  int64_t p = (flagsNoModify & CAnimStack::ShowPreviousGhosts) ? settings.nbPreviousGhosts : 0;
  int64_t q = (flagsNoModify & CAnimStack::ShowNextGhosts) ? settings.nbNextGhosts : 0;
  // The closing entry shares its place with the first key when indices wrap, so n entries give n -
  // 1 distinct keys, and one fewer when the frame stands on a key.
  const int64_t available = onKey ? n - 2 : n - 1;
  // A stack with a single entry (or two, standing on one) has no other key to show, and without a
  // wanted ghost there is nothing to share out: either would divide by zero below.
  if (available <= 0 || p + q == 0) return ghosts;
  if (p + q > available) {
    // The previous share is rounded down and the next side takes the rest: 1 and 2 wanted with 2
    // available gives 0 and 2.
    p = static_cast<int64_t>(static_cast<float>(p) / static_cast<float>(p + q) *
                             static_cast<float>(available));
    q = available - p;
  }

  // The modulus is `last` and not the entry count, so the closing entry maps to index 0 and index
  // -1 to the key before the closing entry. At least two entries are certain here, which keeps the
  // modulus positive. The wrap applies to stacks that do not loop as well.
  const auto keyTime = [&](int64_t index) {
    return times[static_cast<size_t>(NonNegativeModulo(index, last))];
  };
  AppendSide(ghosts, static_cast<unsigned>(p), settings.previousColour,
             [&](unsigned k) { return keyTime(f - k); });
  // On a key the next side starts one further on, so that the current key gets no ghost; between
  // keys `f` is already the next key.
  const int64_t start = onKey ? f + 1 : f;
  AppendSide(ghosts, static_cast<unsigned>(q), settings.nextColour,
             [&](unsigned k) { return keyTime(start + k - 1); });
  return ghosts;
}

std::vector<AnimationGhost> ComputeObjectGhosts(const CObject3D& object, const GhostSettings& settings,
                                                bool playing, CAnimStack** stackOut) {
  // Cleared first so that each early return below leaves null. Once a stack is found it is
  // reported even if the list turns out empty.
  if (stackOut) *stackOut = nullptr;
  if (playing && !(settings.stackerFlags & CStackerPreferences::FlagGhostsWhilePlaying)) return {};
  const CScene* scene = scenedocument::SceneOf(&object);
  if (!scene || scene->GetInterfaceContextIndex() == 0) return {};
  const CCharacter* character = object.FindCharacterConst_Tmp();
  const CAnimation* animation = character ? character->GetCurrentAnim() : nullptr;
  CAnimStack* stack = animation ? animation->GetCurrentStack() : nullptr;
  if (!stack) return {};
  if (stackOut) *stackOut = stack;

  const int32_t frame = object.GetFileRoot()->GetCurrentFrame();
  if (settings.ghostsType != CStackerPreferences::GhostsAtKeys)
    return ComputeFrameGhosts(frame, stack->GetFlagsNoModify(), settings);
  std::vector<int32_t> times;
  times.reserve(stack->GetTimeArraySize());
  for (const CAnimStackKey& key : stack->GetTimeArray()) times.push_back(key.Time);
  return ComputeKeyGhosts(frame, times, stack->IsLooping(), stack->GetFlagsNoModify(), settings);
}

void RenderGhosts(CObject3D& object, const GhostDrawer& drawGhost) {
  const CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  // Without a rendering host the animation counts as not playing.
  const bool playing = host && host->GetPlayMode() != 0;
  CAnimStack* stack = nullptr;
  const std::vector<AnimationGhost> ghosts =
      ComputeObjectGhosts(object, GhostSettings::FromPreferences(), playing, &stack);
  if (ghosts.empty() || !drawGhost) return;

  // Each ghost may draw in a pass of its own; the object's drawing continues in the pass it was in.
  CRenderManager* manager = CRenderManager::GetOrNot();
  const int32_t pass = manager ? manager->_renderPass : 0;
  for (const AnimationGhost& ghost : ghosts) drawGhost(ghost.opacity, ghost.colour, ghost.frame, stack);
  if (manager) manager->_renderPass = pass;
}

}  // namespace animationghosts

GhostSettings GhostSettings::FromPreferences() {
  GhostSettings settings;
  // Defaults go in first, and each preference node that exists then overwrites only its own
  // fields.
  settings.previousColour = CColorsPreferences::DefaultPreviousGhostsColor;
  settings.nextColour = CColorsPreferences::DefaultNextGhostsColor;
  if (const CStackerPreferences* stacker = CStackerPreferences::Find()) {
    settings.stackerFlags = stacker->GetFlags();
    settings.ghostsType = stacker->GetGhostsType();
    settings.nbPreviousGhosts = stacker->GetNbPreviousGhosts();
    settings.nbNextGhosts = stacker->GetNbNextGhosts();
  }
  if (const auto* colours = CPreferences::Get()->GetPrefNode<CColorsPreferences>()) {
    settings.previousColour = colours->GetPreviousGhostsColor();
    settings.nextColour = colours->GetNextGhostsColor();
  }
  return settings;
}
