/*
 * Prepares the adapters, draws random keys and compares keys bit by bit for the key maths tests. A
 * suite calls PrepareAdapters before its first test; the environment registered below releases the
 * statics once after all suites, so no suite should release them itself.
 */
#include "scene/tests/KeyMathTestSupport.h"

#include "scene/MRSKeyStaticsManager.h"
#include "objectmodel/DataObjectContentRegManager.h"

#include <glm/ext/quaternion_geometric.hpp>

#include <cmath>
#include <cstring>

namespace keymathtest {

namespace {

// Frees the adapters after the last test, as the program's exit does.
class AdaptersEnvironment : public testing::Environment {
 public:
  void TearDown() override { CMRSKeyStaticsManager::Release(); }
};

// This initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest owns the object and deletes it.
testing::Environment* const s_adaptersEnvironment =
    testing::AddGlobalTestEnvironment(new AdaptersEnvironment);

}  // namespace

void PrepareAdapters() {
  CDataObjectContentRegManager::FinalizeAll();
  CMRSKey::BuildAdaptersList();
}

Quatf KeyGenerator::UnitQuat() {
  Quatf q(Uniform(-1.f, 1.f), Uniform(-1.f, 1.f), Uniform(-1.f, 1.f), Uniform(-1.f, 1.f));
  // Very short draws are repeated, since normalising them would magnify rounding or divide by
  // zero: four components of 0.03 have length 0.06 and are redrawn.
  while (glm::length(q) < 0.1f)
    q = Quatf(Uniform(-1.f, 1.f), Uniform(-1.f, 1.f), Uniform(-1.f, 1.f), Uniform(-1.f, 1.f));
  return glm::normalize(q);
}

CMRSKey KeyGenerator::Key() {
  const Vec3f t(Uniform(-100.f, 100.f), Uniform(-100.f, 100.f), Uniform(-100.f, 100.f));
  const Quatf r = UnitQuat();
  // Scales stay positive and away from zero, so mirrored keys have to be added by hand.
  const Vec3f s(Uniform(0.2f, 3.f), Uniform(0.2f, 3.f), Uniform(0.2f, 3.f));
  return CMRSKey(t, r, s);
}

testing::AssertionResult SameBits(const CMRSKey& expected, const CMRSKey& actual) {
  const float e[10] = {expected.translationX, expected.translationY, expected.translationZ,
                       expected.rotation.x,   expected.rotation.y,   expected.rotation.z,
                       expected.rotation.w,   expected.scaleX,       expected.scaleY,
                       expected.scaleZ};
  const float a[10] = {actual.translationX, actual.translationY, actual.translationZ, actual.rotation.x,
                       actual.rotation.y,   actual.rotation.z,   actual.rotation.w,   actual.scaleX,
                       actual.scaleY,       actual.scaleZ};
  for (int i = 0; i < 10; ++i) {
    // The sign of a NaN that arithmetic makes is not fixed: the compiler may order or vectorise the
    // same formula differently per build, so any two NaNs match.
    if (std::isnan(e[i]) && std::isnan(a[i])) continue;
    // Comparing bytes tells -0 from 0, which == would not.
    if (std::memcmp(&e[i], &a[i], sizeof(float)) != 0)
      return testing::AssertionFailure()
             << "float " << i << " (t x, y, z, q x, y, z, w, s x, y, z): expected " << e[i] << ", actual "
             << a[i];
  }
  return testing::AssertionSuccess();
}

}  // namespace keymathtest
