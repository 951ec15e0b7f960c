// The rendering, 3D rendering and colour preference nodes: their defaults and order keys, the
// sample count that "PerformancesUserChoice" gives the frame buffer, and the render engine's
// gradients following "SingleOrGradientColor" and "InverseColorGradient".
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/RenderingPreferences.h"
#include "app/preferences/ThreeDRenderingPreferences.h"
#include "app/services/AppShellHooks.h"
#include "objectmodel/AccessorBase.h"
#include "render/RenderEngine.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Reads preference nodes through the CPreferences singleton and checks that the sample count and
// the gradient options follow them. The file at the default path is removed before and after each
// test, and Release drops the singleton, so values changed by one test do not reach the next.
// Running the tests therefore deletes a preferences file that is already there. The order inside a
// test matters: calls made before CPreferences::Get show the fallback values, later ones the
// loaded nodes.
class RenderPreferencesTest : public testing::Test {
 protected:
  void SetUp() override { QFile::remove(CPreferences::GetDefaultPath()); }
  void TearDown() override {
    CPreferences::Release();
    QFile::remove(CPreferences::GetDefaultPath());
  }
};

TEST_F(RenderPreferencesTest, NodesHaveTheirDefaultsAndKeys) {
  const auto& registrations = CPreferences::GetRegistrations();
  // The registrations are ordered by their float key, so finding the key of a class takes a walk
  // over all of them. A missing class gives -1, which matches none of the expected keys.
  auto keyOf = [&registrations](CDataObjectRegBase* reg) {
    for (const auto& [key, registration] : registrations)
      if (registration->GetDataObjectReg() == reg) return key;
    return -1.f;
  };
  EXPECT_FLOAT_EQ(keyOf(C3DRenderingPreferences::ClassReg()), 0.f);
  EXPECT_FLOAT_EQ(keyOf(CColorsPreferences::ClassReg()), 0.5f);
  EXPECT_FLOAT_EQ(keyOf(CRenderingPreferences::ClassReg()), 3.7f);

  CPreferences* preferences = CPreferences::Get();
  preferences->GetPreferences();
  auto* rendering = preferences->GetPrefNode<CRenderingPreferences>();
  ASSERT_NE(rendering, nullptr);
  EXPECT_EQ(rendering->GetPerformancesUserChoice(), 2);
  EXPECT_EQ(rendering->GetLabel().GetId(), 424u);
  EXPECT_FALSE(preferences->GetPrefNode<C3DRenderingPreferences>()->GetBackFaceCull());
  auto* colours = preferences->GetPrefNode<CColorsPreferences>();
  EXPECT_EQ(colours->GetSingleOrGradientColor(), 1);
  EXPECT_FALSE(colours->GetInverseColorGradient());
  const RGBAi joints = colours->GetJointsColor();
  EXPECT_EQ(joints.r, 7);
  EXPECT_EQ(joints.g, 199);
  EXPECT_EQ(joints.b, 107);
}

TEST_F(RenderPreferencesTest, PerformanceChoiceGivesTheSampleCount) {
  // Before the preferences are loaded the default holds; the file is not loaded for it.
  EXPECT_EQ(CRenderingPreferences::ReadPerformancesUserChoice(), 2);
  // Shows that the read above answered with its default without creating the singleton.
  EXPECT_EQ(CPreferences::GetOrNot(), nullptr);
  ASSERT_NE(AppShellHooks().performancesUserChoice, nullptr);
  CPreferences::Get()->GetPreferences();
  auto* rendering = CPreferences::Get()->GetPrefNode<CRenderingPreferences>();
  // On llvmpipe the driver allows 4 samples: the beautiful choice gets 4.
  EXPECT_EQ(CCustomControlGL::SamplesForPerformanceChoice(AppShellHooks().performancesUserChoice(), 4), 4);
  // The hook is asked again after the change and must see the new value: choice 0 gives 1 sample
  // even though 4 are allowed.
  SetMemberValue(rendering, CRenderingPreferences::__PerformancesUserChoice, 0);
  EXPECT_EQ(CCustomControlGL::SamplesForPerformanceChoice(AppShellHooks().performancesUserChoice(), 4), 1);
}

TEST_F(RenderPreferencesTest, GradientsFollowTheColourPreferences) {
  // Both start opposite to the expected defaults, so the call has to write each of them.
  bool gradient = false, inverted = true;
  CRenderEngine::GradientOptions(gradient, inverted);  // no preferences loaded: the engine's default
  EXPECT_TRUE(gradient);
  EXPECT_FALSE(inverted);
  CPreferences::Get()->GetPreferences();
  auto* colours = CPreferences::Get()->GetPrefNode<CColorsPreferences>();
  struct Case {
    int single;
    bool inverse, gradient, inverted;
  };
  // Only 0 turns the gradient off; 1 and 2 both leave it on. The inversion follows its own
  // preference in each row, even in {0, true}, where there is no gradient.
  const Case cases[] = {
      {1, false, true, false}, {0, true, false, true}, {2, false, true, false}, {2, true, true, true}};
  for (const Case& c : cases) {
    SetMemberValue(colours, CColorsPreferences::__SingleOrGradientColor, c.single);
    SetMemberValue(colours, CColorsPreferences::__InverseColorGradient, c.inverse);
    CRenderEngine::GradientOptions(gradient, inverted);
    EXPECT_EQ(gradient, c.gradient) << c.single << c.inverse;
    EXPECT_EQ(inverted, c.inverted) << c.single << c.inverse;
  }
}

}  // namespace
