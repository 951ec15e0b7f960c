// An animation of four layers (an override layer, one at half weight, an additive one and a muted
// one) written by the FBX export command with its stored keys, then read by the library's layered
// reading and built by the layered builder: the layers come back with their names, weights, modes,
// key frames and keys.
#include "exchange/FBXImportCallback.h"

#include "Kestrune/Kestrune/Kestrune.h"
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/actions/ParamList.h"
#include "app/preferences/ExportPreferences.h"
#include "app/services/LogProgressManager.h"
#include "exchange/ExportFBXAction.h"
#include "exchange/StringPool.h"
#include "exchange/tests/FBXImportFixture.h"
#include "exchange/tests/FakeFbxLibrary.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

// Runs a full round trip inside one scene: a first CFBXImportCallback builds a character from keys
// fed by hand, the export action writes the scene, and a second callback reads the file back
// beside the original. The two characters are then told apart by owner and compared layer by
// layer, joint by joint and key by key. On both sides the layers are collected first and turned
// into an animation by CreateAnimsWithLayers, which has to come after the last key.
const Vector4 kZero(0, 0, 0, 1), kOne(1, 1, 1, 1);
// Keys are given in seconds, so frame numbers are multiplied by this: frame 15 lies at 0.5 s.
constexpr float kSecondsPerFrame = 1.f / 30.f;

class LayeredReadingTest : public FBXImportFixture {
 protected:
  // A fatal failure inside the base SetUp would only return from that function, so the wrapper is
  // what stops this one as well.
  void SetUp() override {
    CMRSKey::BuildAdaptersList();
    ASSERT_NO_FATAL_FAILURE(FBXImportFixture::SetUp());
    ASSERT_TRUE(_folder.isValid());
  }
  // The export flags live in a preferences object outside the scene, so the test's change would
  // carry over into later tests unless the default is put back. The key statics go last, after the
  // fixture has taken its scene down.
  void TearDown() override {
    SetMemberValue(CExportPreferences::Find(), CExportPreferences::__ExportFlags,
                   CExportPreferences::DefaultFlags);
    StringPool::Release();
    FBXImportFixture::TearDown();
    CMRSKeyStaticsManager::Release();
  }
  // Leaves out the last entry of the time array, so three entries give two frames. Writing the
  // bound as i + 1 < size also keeps an empty array from wrapping the unsigned subtraction.
  static std::vector<int32_t> Frames(const CAnimStack* stack) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i + 1 < stack->GetTimeArraySize(); ++i) out.push_back(stack->Time(i));
    return out;
  }
  // Layers are looked up by name, so their order is not compared. Two layers of one name would
  // collapse into one entry, which the size checks in the test would show.
  static std::map<QString, CAnimStack*> StacksByName(const CAnimation* animation) {
    std::map<QString, CAnimStack*> out;
    for (size_t s = 0; s < animation->GetStackList().GetCount(); ++s)
      out[animation->GetStackList()[s]->GetName().GetName()] = animation->GetStackList()[s];
    return out;
  }

  QTemporaryDir _folder;
};

TEST_F(LayeredReadingTest, TheLayersOfAWrittenAnimationComeBackAsLayers) {
  // The animation: four layers built from keys as a layered reading delivers them.
  CFBXImportCallback source(_scene, QStringLiteral("/a/Hero.fbx"), fakefbx::Queries());
  source.SetFrameLength(kSecondsPerFrame);
  // Only the addresses of these ints matter: each bone needs a handle of its own.
  int handles[2] = {};
  auto* hips = static_cast<CJoint*>(
      source.AddBone(nullptr, &handles[0], QStringLiteral("Hips"), Vector4(0, 100, 0, 1), kZero, kOne, 1));
  auto* spine = static_cast<CJoint*>(
      source.AddBone(hips, &handles[1], QStringLiteral("Spine"), Vector4(0, 10, 0, 1), kZero, kOne, 1));
  int index = 0;
  source.CreateLayeredAnim(QStringLiteral("Idle"), index);
  AnimImport* base = source.AddLayerToAnim(index, QStringLiteral("Base"));
  base->SetOpacity(1.f);
  // At frame 20 the hips stand at X 40 and the spine is turned by 60, 0 and -20. The hips get keys
  // on X alone, so a single keyed axis is covered too.
  for (int f : {0, 10, 20}) {
    base->AddTransKeyX(hips, f * kSecondsPerFrame, 2.f * f);
    base->AddRotationKeyX(spine, f * kSecondsPerFrame, 3.f * f);
    base->AddRotationKeyY(spine, f * kSecondsPerFrame, 0.f);
    base->AddRotationKeyZ(spine, f * kSecondsPerFrame, -f);
  }
  AnimImport* half = source.AddLayerToAnim(index, QStringLiteral("Half"));
  half->SetOpacity(0.5f);
  // Frames 0 and 15 give Y 10 and 25. Each layer is keyed at frames of its own, so a reading that
  // merged the key times of all layers would fail the frame comparison.
  for (int f : {0, 15}) half->AddTransKeyY(spine, f * kSecondsPerFrame, 10.f + f);
  AnimImport* breath = source.AddLayerToAnim(index, QStringLiteral("Breath"));
  breath->SetOpacity(1.f);
  breath->SetAdditive();
  for (int f : {0, 30}) breath->AddTransKeyZ(hips, f * kSecondsPerFrame, f / 10.f);
  AnimImport* quiet = source.AddLayerToAnim(index, QStringLiteral("Quiet"));
  quiet->SetOpacity(1.f);
  for (int f : {0, 5}) quiet->AddScaleKeyX(hips, f * kSecondsPerFrame, 1.f + f / 5.f);
  source.CreateAnimsWithLayers();
  CAnimation* written = hips->FindCharacter_Tmp()->GetCurrentAnim();
  ASSERT_NE(written, nullptr);
  std::map<QString, CAnimStack*> before = StacksByName(written);
  ASSERT_EQ(before.size(), 4u);
  // The layer keeps its opacity of 1 and only loses its visible flag. After the round trip the
  // same muting is expected as opacity 0 on a visible layer.
  before[QStringLiteral("Quiet")]->ModifyFlags(0, CAnimStack::FlagVisible);

  // With the baking bit cleared the export writes the stored keys of each layer.
  SetMemberValue(CExportPreferences::Find(), CExportPreferences::__ExportFlags,
                 CExportPreferences::DefaultFlags & ~CExportPreferences::BakeAnimations);
  const QString path = _folder.filePath(QStringLiteral("Layers.fbx"));
  Run(CActionExportFBX::ActionInfo,
      CParamList(3, new CParameterDirect<CScene*>(_scene), new CParameterDirect<unsigned long>(0ul),
                 new CParameterDirect<QString>(path)));
  ASSERT_TRUE(QFileInfo(path).isFile());

  // The file read with its layers kept apart.
  CFBXImportCallback reader(_scene, path);
  // The export writes times at the scene's frame rate.
  reader.SetFrameLength(1.f / static_cast<float>(_scene->GetFrameRate()));
  FBXImporter* importer = CreateImporter(path, &reader);
  ASSERT_NE(importer, nullptr);
  // The contents come first, since the animation keys need the joints they belong to. The importer
  // is gone before the layers are built, so the callback must hold all it needs by then.
  importer->EnumContents();
  importer->EnumAnimationsWithLayers();
  DeleteImporter();
  reader.CreateAnimsWithLayers();
  CJoint* hipsBack = nullptr;
  CJoint* spineBack = nullptr;
  // The scene now holds two joints of each name, so those of the original character are passed
  // over.
  for (CJoint* joint : All<CJoint>()) {
    if (joint->FindCharacter_Tmp() == hips->FindCharacter_Tmp()) continue;
    if (joint->GetName().GetName() == QStringLiteral("Hips")) hipsBack = joint;
    if (joint->GetName().GetName() == QStringLiteral("Spine")) spineBack = joint;
  }
  ASSERT_TRUE(hipsBack && spineBack);
  CAnimation* read = hipsBack->FindCharacter_Tmp()->GetCurrentAnim();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetName().GetName(), QStringLiteral("Idle"));
  std::map<QString, CAnimStack*> after = StacksByName(read);

  const struct {
    const char* name;
    float opacity;
    bool additive;
  } layers[] = {{"Base", 1.f, false},
                {"Half", 0.5f, false},
                {"Breath", 1.f, true},
                // A muted layer counts for nothing.
                {"Quiet", 0.f, false}};
  ASSERT_EQ(after.size(), std::size(layers));
  for (const auto& layer : layers) {
    SCOPED_TRACE(layer.name);
    const QString name = QString::fromLatin1(layer.name);
    // Checked before the lookup below, because operator[] would insert a null layer for a missing
    // name.
    ASSERT_EQ(after.count(name), 1u);
    CAnimStack* was = before[name];
    CAnimStack* is = after[name];
    EXPECT_FLOAT_EQ(is->GetOpacity(), layer.opacity);
    EXPECT_EQ(is->IsAdditive(), layer.additive);
    EXPECT_TRUE(is->IsVisible());
    // Fatal on purpose: the key loop uses one index for both layers, which holds only if their
    // frames agree.
    ASSERT_EQ(Frames(is), Frames(was));
    // Keys: local transforms (an additive layer's keys as stored) at every key of the layer.
    was->CleanTrackList();
    is->CleanTrackList();
    const std::pair<CJoint*, CJoint*> pairs[] = {{hips, hipsBack}, {spine, spineBack}};
    for (const auto& [mine, back] : pairs) {
      SCOPED_TRACE(mine->GetName().GetName().toStdString());
      auto* wasTrack = dynamic_cast<CAnimTrackMRS*>(mine->GetTrack(was));
      auto* isTrack = dynamic_cast<CAnimTrackMRS*>(back->GetTrack(is));
      // Both sides must have the track or both lack it; skipping on the first alone would hide a
      // track lost in the file.
      ASSERT_EQ(wasTrack != nullptr, isTrack != nullptr);
      if (!wasTrack) continue;
      for (uint32_t k = 0; k < Frames(was).size(); ++k) {
        SCOPED_TRACE(k);
        const CMRSKey a = layer.additive ? wasTrack->GetKeyMRS(k)->GetMRS() : mine->GetLTK(was, k);
        const CMRSKey b = layer.additive ? isTrack->GetKeyMRS(k)->GetMRS() : back->GetLTK(is, k);
        for (int c = 0; c < 3; ++c) {
          EXPECT_NEAR(a.GetTranslation()[c], b.GetTranslation()[c], 1e-3f) << c;
          EXPECT_NEAR(a.GetScale()[c], b.GetScale()[c], 1e-4f) << c;
        }
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped. The tolerance of 1e-5 allows an angle of about half a degree.
        EXPECT_NEAR(std::fabs(glm::dot(a.rotation, b.rotation)), 1.f, 1e-5f);
      }
    }
  }
  CLogProgressManager::Get()->Flush();
}

}  // namespace
