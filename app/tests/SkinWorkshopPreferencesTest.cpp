// The skin workshop settings: their defaults, their place among the preference nodes and the
// repair of values read from older preferences files.
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/services/AppTools.h"
#include "app/tests/PreferencesFileFixture.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/FileObject.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/FileVersion.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class SkinWorkshopPreferencesTest : public apptest::PreferencesFileFixture {
 protected:
  // A preferences file of the given version whose skin node holds brush value 0.25, separate mode
  // values 0.75 and the combined front-and-back switch `frontBack` with both successors false.
  void WriteFile(short year, short package, short minor, short wip, bool frontBack) {
    CFileObject* document = CFileObject::Create_();
    document->SetUndoSuspended(true);
    auto* node = CSkinWorkshopPreferences::Create_();
    node->SetParent(document);
    SetMemberValue(node, CSkinWorkshopPreferences::__Value, 0.25f);
    SetMemberValue(node, CSkinWorkshopPreferences::__ValueModeAdd, 0.75f);
    SetMemberValue(node, CSkinWorkshopPreferences::__ValueModeAim, 0.75f);
    SetMemberValue(node, CSkinWorkshopPreferences::__FrontBack, frontBack);
    SetMemberValue(node, CSkinWorkshopPreferences::__FrontBackPaint, false);
    SetMemberValue(node, CSkinWorkshopPreferences::__FrontBackSelect, false);
    ASSERT_TRUE(document->Save(_path, nullptr, false, false));
    document->Destroy();
    pomtest::SetFileVersion(_path, year, package, minor, wip);
  }

  // A current preferences file whose skin node holds the given influence count and smoothing
  // counts.
  void WriteCounts(int32_t joints, float face, float body) {
    CFileObject* document = CFileObject::Create_();
    document->SetUndoSuspended(true);
    auto* node = CSkinWorkshopPreferences::Create_();
    node->SetParent(document);
    SetMemberValue(node, CSkinWorkshopPreferences::__NbMaxJoints, joints);
    SetMemberValue(node, CSkinWorkshopPreferences::__FaceIteration, face);
    SetMemberValue(node, CSkinWorkshopPreferences::__BodyIteration, body);
    ASSERT_TRUE(document->Save(_path, nullptr, false, false));
    document->Destroy();
  }
};

TEST_F(SkinWorkshopPreferencesTest, WithoutAFileTheNodeHoldsTheDefaultsUnderOrderKeyFive) {
  const auto& registrations = CPreferences::GetRegistrations();
  ASSERT_EQ(registrations.count(5.0f), 1u);
  EXPECT_EQ(registrations.at(5.0f)->GetDataObjectReg(), CSkinWorkshopPreferences::ClassReg());
  const CSkinWorkshopPreferences* node = CSkinWorkshopPreferences::Find();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetLabel().GetId(), 429);
  EXPECT_EQ(node->GetPaintTool(), 0);
  EXPECT_EQ(node->GetBrushType(), 1);
  EXPECT_FLOAT_EQ(node->GetRadiusFactor(), 0.6f);
  EXPECT_FLOAT_EQ(node->GetBlendshapeRadiusFactor(), 0.01f);
  EXPECT_FLOAT_EQ(node->GetValue(), 1.f);
  EXPECT_FLOAT_EQ(node->GetStrength(), 1.f);
  EXPECT_FALSE(node->GetFrontBackPaint());
  EXPECT_TRUE(node->GetFrontBackSelect());
  EXPECT_TRUE(node->GetScanner());
  EXPECT_FLOAT_EQ(node->GetPruneLimit(), 0.001f);
  EXPECT_EQ(node->GetRigidSkinningAlgorithm(), 1);
  EXPECT_EQ(node->GetNbMaxJoints(), 2);
  EXPECT_FLOAT_EQ(node->GetBodyIteration(), 5.f);
  EXPECT_FLOAT_EQ(node->GetAutoSweepValue(), 0.01f);
}

TEST_F(SkinWorkshopPreferencesTest, OlderFilesSpreadTheCombinedValuesOverTheirSuccessors) {
  struct Case {
    short year, package, minor, wip;
    bool frontBack;
    float modeValues;  // both remembered mode values after loading
    bool successors;   // both front-and-back switches after loading
  } const cases[] = {
      {-1, 3, 6, 4, true, 0.25f, true},    // older than both repairs
      {-1, 3, 6, 5, true, 0.75f, true},    // the brush values were already separate
      {19, 2, 0, 9, true, 0.75f, true},    // the switch was still combined
      {19, 2, 0, 9, false, 0.75f, false},  //
      {19, 2, 1, 0, true, 0.75f, false},   // both already separate
      {20, 3, 13, 0, true, 0.75f, false},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.year << "." << c.package << "." << c.minor << "." << c.wip
                                      << " FrontBack " << c.frontBack);
    CPreferences::Release();
    WriteFile(c.year, c.package, c.minor, c.wip, c.frontBack);
    const CSkinWorkshopPreferences* node = CSkinWorkshopPreferences::Find();
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(node->GetValueModeAdd(), c.modeValues);
    EXPECT_FLOAT_EQ(node->GetValueModeAim(), c.modeValues);
    EXPECT_EQ(node->GetFrontBackPaint(), c.successors);
    EXPECT_EQ(node->GetFrontBackSelect(), c.successors);
  }
}

TEST_F(SkinWorkshopPreferencesTest, CountsOutsideTheirRangesAreRepairedOnLoad) {
  const float huge = 3e38f;
  const struct {
    int32_t joints;
    float face, body;
    int32_t loadedJoints;
    float loadedFace, loadedBody;
  } cases[] = {
      {1, 0.f, 1000.f, 1, 0.f, 1000.f},       // at the limits
      {8, 2.5f, 5.f, 8, 2.5f, 5.f},           //
      {0, 1001.f, huge, 2, 1000.f, 1000.f},   // too few influences, endless smoothing
      {9, -1.f, 7.f, 2, 0.f, 7.f},            // too many influences, a negative count
      {-3, std::nanf(""), 5.f, 2, 0.f, 5.f},  //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.joints << " " << c.face << " " << c.body);
    CPreferences::Release();
    WriteCounts(c.joints, c.face, c.body);
    const CSkinWorkshopPreferences* node = CSkinWorkshopPreferences::Find();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetNbMaxJoints(), c.loadedJoints);
    EXPECT_FLOAT_EQ(node->GetFaceIteration(), c.loadedFace);
    EXPECT_FLOAT_EQ(node->GetBodyIteration(), c.loadedBody);
  }
}

}  // namespace
