// The FABRIK chain solver on chains of 3, 4 and 8 joints, with goals within reach and beyond it:
// time per solve against the same damped passes written directly with glm (4x4 matrices, glm's
// vectors and a full matrix inverse per joint, allocating its arrays per solve), checked to agree
// before timing. Counters give the iterations per solve of the damped solver and of the undamped
// textbook FABRIK (straight toward an unreachable goal; otherwise iterated until its end is within
// 1e-5 of the goal, or 301 iterations) from the same reference chain.

#include "bench/support/MedianRatios.h"
#include "rig/FabrikSolver.h"
#include "rig/IKBaseRefInfo.h"
#include "scene/MRSKey.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kGoals = 64;
const Quatf kIdentity(1.f, 0.f, 0.f, 0.f);

// `refs` holds each joint's offset and turn relative to the joint before it. `inherits` is one
// entry shorter, since the last joint has no child to pass its scale to. `reach` sums the bone
// lengths, so goal distances and the agreement tolerance scale with the chain.
struct Chain {
  CMRSKey base;
  std::vector<IKBaseRefInfo> refs;
  std::vector<bool> inherits;
  std::vector<CMRSKey> goals;
  float reach = 0.f;
};

// A zig-zag chain of `joints` joints with small turns, under a moved and turned parent, and goals in
// seeded directions from the root: at 0.3 to 0.9 of the reach, or at 1.2 to 2 times it.
Chain MakeChain(int joints, bool reachable) {
  // The seed depends only on the arguments: 3 joints give 7 when reachable and 6 when not. Both
  // benchmarks therefore solve the same goals for the same case, which their ratio relies on.
  std::mt19937 random(static_cast<unsigned>(joints * 2 + reachable));
  std::uniform_real_distribution<float> unit(-1.f, 1.f);
  Chain chain;
  chain.base =
      CMRSKey(Vec3f(0.5f, 1.f, -0.25f), glm::angleAxis(0.4f, glm::normalize(Vec3f(1, 2, 3))), Vec3f(1.f));
  for (int i = 0; i < joints; ++i) {
    IKBaseRefInfo ref;
    // The first joint has no offset, so the root sits at the base's translation. Every later bone
    // is sqrt(1 + 0.09 + 0.01), about 1.049 long, which gives 3 joints a reach of about 2.1.
    ref.Translation = i == 0 ? Vec4f(0.f, 0.f, 0.f, 1.f) : Vec4f(1.f, i % 2 ? 0.3f : -0.3f, 0.1f, 1.f);
    ref.Rotation = glm::angleAxis(0.15f * static_cast<float>(i % 3), glm::normalize(Vec3f(0.2f, 0.3f, 1.f)));
    chain.refs.push_back(ref);
    if (i > 0) chain.reach += glm::length(Vec3f(ref.Translation));
  }
  chain.inherits.assign(joints - 1, true);
  const Vec3f root = chain.base.GetTranslation();
  for (int g = 0; g < kGoals; ++g) {
    Vec3f direction(unit(random), unit(random), unit(random));
    // Too short a vector is replaced before it is normalized, since a zero one would turn the goal
    // into NaN.
    if (glm::length(direction) < 0.1f) direction = Vec3f(1.f, 0.f, 0.f);
    // Maps the draw from -1..1 to 0..1. A draw of 0 gives t = 0.5, hence 0.6 of the reach for a
    // reachable goal and 1.6 for one beyond it.
    const float t = 0.5f * (unit(random) + 1.f);
    const float distance = chain.reach * (reachable ? 0.3f + 0.6f * t : 1.2f + 0.8f * t);
    chain.goals.emplace_back(root + distance * glm::normalize(direction),
                             glm::angleAxis(unit(random), glm::normalize(Vec3f(1, 1, 0))), Vec3f(1.f));
  }
  return chain;
}

// -- The same passes written directly with glm --------------------------------------------------

void GlmPass(std::vector<glm::vec4>& p, const std::vector<float>& lengths, const glm::vec4& target, int start,
             int end, int step, int lengthOffset) {
  // `old` keeps the position that the current joint had before this pass, which the damping needs
  // after the joint itself has moved.
  glm::vec4 old = p[start];
  p[start] = target;
  if (start == end) return;
  // The weight of the old bone direction grows with the number of joints: 2/3 for 3 joints, 0.75
  // for 4 and 0.875 for 8.
  const float c = 1.f - 1.f / static_cast<float>(p.size());
  for (int cur = start; cur != end; cur += step) {
    const int next = cur + step;
    const glm::vec4 f = p[next];
    // Blends the bone as it was before the pass with the line from the moved joint to the next
    // one. With c = 0 only the second term would be left, which is the undamped step.
    const glm::vec4 v = c * (f - old) + (1.f - c) * (f - p[cur]);
    // Rescaling to the stored length keeps the bone rigid whatever the blend. Both points have w =
    // 1, so v has w = 0 and the positions keep w = 1.
    p[next] = p[cur] + lengths[cur + lengthOffset] * v / glm::length(v);
    old = f;
  }
}

// Shortest turn between two unit vectors, built without trigonometry: (1 + cos, sin * axis)
// normalizes to the half-angle quaternion. From x to y it is (1, 0, 0, 1), normalized to 90
// degrees about z. Exactly opposite vectors give a zero quaternion, for which the identity is
// returned instead of a division by zero.
glm::quat Arc(const glm::vec3& from, const glm::vec3& to) {
  const glm::quat q(1.f + glm::dot(from, to), glm::cross(from, to));
  return glm::length(q) > 0.f ? glm::normalize(q) : glm::quat(1.f, 0.f, 0.f, 0.f);
}

// Works in the base's frame, with its translation and rotation removed: lays out the reference
// joints, swings them toward the goal, iterates the two passes on positions alone, then turns the
// solved positions back into local rotations. Returns the number of iterations; `out` gets one key
// per joint.
int GlmSolve(const CMRSKey& base, const std::vector<IKBaseRefInfo>& refs, float angle, const CMRSKey& goal,
             std::vector<CMRSKey>& out, glm::quat& endRotation, const std::vector<bool>& inherits) {
  const size_t n = refs.size();
  out.resize(n);
  std::vector<glm::mat4> locals(n);
  std::vector<glm::vec4> p(n);
  std::vector<float> lengths(n - 1);
  glm::vec3 scale = base.GetScale();
  glm::mat4 world(1.f);
  for (size_t i = 0; i < n; ++i) {
    locals[i] = glm::mat4_cast(refs[i].Rotation);
    // The accumulated scale goes into the offset rather than the matrix, so the matrices hold only
    // rotation and translation.
    locals[i][3] = glm::vec4(glm::vec3(refs[i].Translation) * scale, 1.f);
    world = i == 0 ? locals[i] : world * locals[i];
    p[i] = world[3];
    // Scale handed to the next joint. With 2 accumulated and an own scale of 3, the child gets 6
    // if it inherits and 3 if it does not. The size test covers the last joint, which has no
    // entry.
    scale = i < inherits.size() && !inherits[i] ? refs[i].Scale : scale * refs[i].Scale;
  }
  for (size_t i = 0; i + 1 < n; ++i) lengths[i] = glm::length(p[i + 1] - p[i]);
  const glm::vec4 root = p[0];
  const glm::vec4 g(glm::inverse(base.rotation) * (goal.GetTranslation() - base.GetTranslation()), 1.f);
  const glm::vec3 dg = glm::normalize(glm::vec3(g - root));
  // One rigid turn about the root points the chain's end at the goal before iterating. The lengths
  // measured above stay valid because the turn changes no distance.
  const glm::quat pre = Arc(glm::normalize(glm::vec3(p[n - 1] - root)), dg);
  for (size_t i = 1; i < n; ++i) p[i] = root + glm::vec4(pre * glm::vec3(p[i] - root), 0.f);
  int iterations = 0;
  // At most 301 rounds, k = 300 down to 0. The test on the end's own movement stops chains that
  // have settled short of a goal they can't reach.
  for (int k = 300; k >= 0; --k) {
    const glm::vec4 before = p[n - 1];
    // Walking from the end to the root, the bone between cur and cur - 1 is lengths[cur - 1],
    // hence the offset of -1. This pass pulls the root away, and the next one puts it back.
    GlmPass(p, lengths, g, static_cast<int>(n) - 1, 0, -1, -1);
    GlmPass(p, lengths, root, 0, static_cast<int>(n) - 1, 1, 0);
    ++iterations;
    if (k == 0 || glm::length(p[n - 1] - g) < 1e-5f || glm::length(p[n - 1] - before) < 1e-5f) break;
  }
  // Turn by `angle` about the line from root to goal. It leaves points on that line in place, so
  // it swings the middle joints around without moving an end that has reached the goal.
  const glm::quat twist(std::cos(0.5f * angle), dg * std::sin(0.5f * angle));
  glm::mat4 solved(1.f);
  for (size_t i = 0; i + 1 < n; ++i) {
    // Brings the solved bone direction into the joint's reference frame, under the parents already
    // solved. The direction has w = 0, so the translation in the matrix has no effect.
    const glm::mat4 m = glm::inverse(solved * locals[i]);
    const glm::vec3 e =
        glm::normalize(glm::vec3(m * glm::vec4(glm::normalize(glm::vec3(p[i + 1] - p[i])), 0.f)));
    const glm::vec3 b = glm::normalize(glm::vec3(locals[i + 1][3]));
    // `b` is the bone's direction at rest and `e` the wanted one, both in the joint's own frame,
    // so the correction is multiplied on the right of the reference rotation.
    const glm::quat rotation = glm::normalize(glm::quat_cast(glm::mat3(locals[i])) * Arc(b, e));
    glm::mat4 turned = glm::mat4_cast(rotation);
    turned[3] = locals[i][3];
    solved = solved * turned;
    // Only the root key carries the twist. `solved` is kept without it, because the positions in p
    // are untwisted too.
    out[i] = CMRSKey(glm::vec3(refs[i].Translation), i == 0 ? twist * rotation : rotation, refs[i].Scale);
  }
  const glm::quat parent = base.rotation * twist * glm::quat_cast(solved);
  // The last joint has no bone to aim, so its local rotation is chosen to cancel its parents' and
  // give the goal's rotation.
  const glm::quat end = glm::inverse(parent) * goal.rotation;
  out[n - 1] = CMRSKey(glm::vec3(refs[n - 1].Translation), end, refs[n - 1].Scale);
  endRotation = parent * end;
  return iterations;
}

// -- The undamped textbook FABRIK, for its iteration count ---------------------------------------

int TextbookIterations(const Chain& chain, const CMRSKey& goal) {
  const size_t n = chain.refs.size();
  std::vector<glm::vec3> p(n);
  glm::mat4 world(1.f);
  for (size_t i = 0; i < n; ++i) {
    glm::mat4 local = glm::mat4_cast(chain.refs[i].Rotation);
    local[3] = chain.refs[i].Translation;
    world = i == 0 ? local : world * local;
    p[i] = glm::vec3(world[3]);
  }
  std::vector<float> lengths(n - 1);
  float total = 0.f;
  for (size_t i = 0; i + 1 < n; ++i) total += lengths[i] = glm::length(p[i + 1] - p[i]);
  const glm::vec3 g =
      glm::inverse(chain.base.rotation) * (goal.GetTranslation() - chain.base.GetTranslation());
  const glm::vec3 root = p[0];
  // `total` is the length of the fully stretched chain, so beyond it no iteration could bring the
  // end to the goal.
  if (glm::length(g - root) > total) return 1;  // one pass stretches the chain toward the goal
  int iterations = 0;
  while (glm::length(p[n - 1] - g) >= 1e-5f && iterations < 301) {
    p[n - 1] = g;
    // The decrement inside the test lets the unsigned index run from n - 2 down to 0 without
    // wrapping.
    for (size_t i = n - 1; i-- > 0;) {
      // Slides the joint along its line to the neighbour until the bone has its length again:
      // length 1 at distance 2 gives lambda 0.5, the midpoint.
      const float lambda = lengths[i] / glm::length(p[i + 1] - p[i]);
      p[i] = (1.f - lambda) * p[i + 1] + lambda * p[i];
    }
    p[0] = root;
    for (size_t i = 0; i + 1 < n; ++i) {
      const float lambda = lengths[i] / glm::length(p[i + 1] - p[i]);
      p[i + 1] = (1.f - lambda) * p[i] + lambda * p[i + 1];
    }
    ++iterations;
  }
  return iterations;
}

// Joint positions the keys put the chain at, for the agreement check.
std::vector<Vec3f> Positions(const CMRSKey& base, const std::vector<CMRSKey>& keys) {
  std::vector<Vec3f> positions;
  Quatf rotation = base.rotation;
  Vec3f position = base.GetTranslation();
  for (const CMRSKey& key : keys) {
    // The offset is turned by the rotation of the parents only, so the joint's own rotation is
    // added after its position is known.
    position += rotation * (key.GetTranslation() * base.GetScale());
    rotation = rotation * key.rotation;
    positions.push_back(position);
  }
  return positions;
}

// Both solvers agree on every goal: joints within 1e-4 of the reach, end rotations within 1e-4.
bool Agree(const Chain& chain, std::string& error) {
  for (int g = 0; g < kGoals; ++g) {
    std::vector<CMRSKey> ours, theirs;
    Quatf ourEnd, theirEnd;
    Fabrik::Solve(chain.base, chain.refs, 0.3f, chain.goals[g], ours, ourEnd, 0, kIdentity, chain.inherits);
    GlmSolve(chain.base, chain.refs, 0.3f, chain.goals[g], theirs, theirEnd, chain.inherits);
    const std::vector<Vec3f> a = Positions(chain.base, ours), b = Positions(chain.base, theirs);
    // The comparisons are written as !(x <= limit) so that a NaN from either solver counts as a
    // disagreement.
    for (size_t i = 0; i < a.size(); ++i)
      if (!(glm::length(a[i] - b[i]) <= 1e-4f * chain.reach)) {
        error = "goal " + std::to_string(g) + ", joint " + std::to_string(i) + ": the solvers disagree";
        return false;
      }
    // q and -q are the same rotation, so the smaller of the difference and the sum is tested.
    if (!(std::min(glm::length(Vec4f(ourEnd.x - theirEnd.x, ourEnd.y - theirEnd.y, ourEnd.z - theirEnd.z,
                                     ourEnd.w - theirEnd.w)),
                   glm::length(Vec4f(ourEnd.x + theirEnd.x, ourEnd.y + theirEnd.y, ourEnd.z + theirEnd.z,
                                     ourEnd.w + theirEnd.w))) <= 1e-4f)) {
      error = "goal " + std::to_string(g) + ": the end rotations disagree";
      return false;
    }
  }
  return true;
}

void FabrikSolve(benchmark::State& state) {
  const Chain chain = MakeChain(static_cast<int>(state.range(0)), state.range(1) != 0);
  std::string error;
  if (!Agree(chain, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Iteration counts are gathered in a separate untimed run over all goals, so that neither the
  // statistics nor the textbook solver adds to the measured time.
  double iterations = 0.0, textbook = 0.0;
  for (const CMRSKey& goal : chain.goals) {
    std::vector<CMRSKey> out;
    Quatf end;
    Fabrik::FabrikStats stats;
    Fabrik::Solve(chain.base, chain.refs, 0.3f, goal, out, end, 0, kIdentity, chain.inherits, &stats);
    iterations += stats.iterations;
    textbook += TextbookIterations(chain, goal);
  }
  std::vector<CMRSKey> out;
  Quatf end;
  int g = 0;
  for (auto _ : state) {
    Fabrik::Solve(chain.base, chain.refs, 0.3f, chain.goals[g], out, end, 0, kIdentity, chain.inherits);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    // Cycles through the goals, so the time per solve is an average over them rather than the cost
    // of one pose.
    g = (g + 1) % kGoals;
  }
  state.counters["iterations"] = iterations / kGoals;
  state.counters["textbook"] = textbook / kGoals;
}

void GlmPasses(benchmark::State& state) {
  const Chain chain = MakeChain(static_cast<int>(state.range(0)), state.range(1) != 0);
  std::string error;
  if (!Agree(chain, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<CMRSKey> out;
  Quatf end;
  int g = 0;
  for (auto _ : state) {
    GlmSolve(chain.base, chain.refs, 0.3f, chain.goals[g], out, end, chain.inherits);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    g = (g + 1) % kGoals;
  }
}

// Arguments: joints, goal within reach (1) or beyond it (0).
#define FABRIK_CASES(f) f->ArgNames({"joints", "reachable"})->ArgsProduct({{3, 4, 8}, {1, 0}})
// Three joint counts times two goal kinds make six cases. The argument names become part of each
// benchmark's name.
BENCHMARK(FabrikSolve)->Apply([](benchmark::internal::Benchmark* b) { FABRIK_CASES(b); });
BENCHMARK(GlmPasses)->Apply([](benchmark::internal::Benchmark* b) { FABRIK_CASES(b); });

}  // namespace

int main(int argc, char** argv) {
  std::vector<benchsupport::RatioPair> pairs;
  for (const char* joints : {"3", "4", "8"})
    for (const char* reachable : {"1", "0"}) {
      // Must spell the names exactly as the library builds them from ArgNames, such as
      // FabrikSolve/joints:3/reachable:1, since the pairs refer to benchmarks by name. A change to
      // the cases above has to be repeated in these loops.
      const std::string args = std::string("/joints:") + joints + "/reachable:" + reachable;
      pairs.push_back(
          {std::string(joints) + " joints, " + (reachable[0] == '1' ? "reachable" : "unreachable"),
           "FabrikSolve" + args, "GlmPasses" + args});
    }
  return benchsupport::RunWithMedianRatios(argc, argv, pairs);
}
