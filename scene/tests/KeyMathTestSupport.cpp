#include "scene/tests/KeyMathTestSupport.h"

#include "scene/MRSKeyStaticsManager.h"
#include "objectmodel/DataObjectContentRegManager.h"

#include <glm/ext/quaternion_geometric.hpp>

namespace keymathtest {

namespace {

// Frees the adapters after the last test, as the program's exit does.
class AdaptersEnvironment : public testing::Environment {
 public:
  void TearDown() override { CMRSKeyStaticsManager::Release(); }
};

testing::Environment* const s_adaptersEnvironment =
    testing::AddGlobalTestEnvironment(new AdaptersEnvironment);

}  // namespace

void PrepareAdapters() {
  CDataObjectContentRegManager::FinalizeAll();
  CMRSKey::BuildAdaptersList();
}

Quatf KeyGenerator::UnitQuat() {
  Quatf q(Uniform(-1.f, 1.f), Uniform(-1.f, 1.f), Uniform(-1.f, 1.f), Uniform(-1.f, 1.f));
  while (glm::length(q) < 0.1f)
    q = Quatf(Uniform(-1.f, 1.f), Uniform(-1.f, 1.f), Uniform(-1.f, 1.f), Uniform(-1.f, 1.f));
  return glm::normalize(q);
}

CMRSKey KeyGenerator::Key() {
  const Vec3f t(Uniform(-100.f, 100.f), Uniform(-100.f, 100.f), Uniform(-100.f, 100.f));
  const Quatf r = UnitQuat();
  const Vec3f s(Uniform(0.2f, 3.f), Uniform(0.2f, 3.f), Uniform(0.2f, 3.f));
  return CMRSKey(t, r, s);
}

}  // namespace keymathtest
