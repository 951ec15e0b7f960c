// Files written through the application's export tables, read by assimp: the node table alone
// through the library's hierarchy writing (no mesh), and the animation table's keys of an exported
// animation, node by node and key by key.
#include "exchange/AnimExportInfo.h"
#include "exchange/ExchangeTables.h"
#include "exchange/MeshExportInfo.h"

#include "Kestrune/Kestrune/Kestrune.h"
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/preferences/ExportPreferences.h"
#include "app/services/LogProgressManager.h"
#include "exchange/ExportFBXAction.h"
#include "exchange/FBXImportCallback.h"
#include "exchange/StringPool.h"
#include "exchange/tests/FBXImportFixture.h"
#include "exchange/tests/FakeFbxLibrary.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"

#include <assimp/config.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <QFileInfo>
#include <QTemporaryDir>

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

// Puts a second FBX reader between what the application exports and what the tests expect: a scene
// is built or imported, written to a temporary folder, read back by assimp and compared node by
// node. One test drives the library's exporter itself with the node, mesh and scene tables; the
// other runs the export action, then queries AnimExportInfo under the same flags and checks the
// file against its answers. Export flags and the string pool outlive a single test, so the fixture
// resets both at tear-down.
const Vector4 kZero(0, 0, 0, 1), kOne(1, 1, 1, 1);

class ExportPeerTest : public FBXImportFixture {
 protected:
  void SetUp() override {
    CMRSKey::BuildAdaptersList();
    // A failed ASSERT in the base set-up returns only from that function; this wrapper stops the
    // derived set-up as well.
    ASSERT_NO_FATAL_FAILURE(FBXImportFixture::SetUp());
    ASSERT_TRUE(_folder.isValid());
  }
  void TearDown() override {
    // The key test switches baking off in the shared preferences and has no reset of its own.
    // Doing it here also covers a test that an ASSERT ended half way.
    SetMemberValue(CExportPreferences::Find(), CExportPreferences::__ExportFlags,
                   CExportPreferences::DefaultFlags);
    StringPool::Release();
    FBXImportFixture::TearDown();
    CMRSKeyStaticsManager::Release();
  }
  // assimp's reading of `path`, pivots not split into helper nodes.
  const aiScene* ReadWithAssimp(const QString& path) {
    // With pivots preserved, assimp puts extra nodes between a joint and its parent, and the
    // parent names and channel names compared below would no longer match.
    _assimp.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    const aiScene* scene = _assimp.ReadFile(path.toStdString(), 0);
    EXPECT_NE(scene, nullptr) << "assimp cannot read " << path.toStdString() << ": "
                              << _assimp.GetErrorString();
    return scene;
  }
  static Mat4f FromAssimp(const aiMatrix4x4& m) {
    Mat4f out;
    // assimp indexes a matrix as [row][column] and glm as [column][row], so the indices swap: the
    // x translation in m[0][3] lands in out[3][0].
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) out[c][r] = m[r][c];
    return out;
  }

  QTemporaryDir _folder;
  Assimp::Importer _assimp;
};

struct NoProgress : FBXExporterCallback {
  void UpdateProgress(float, const char*) override {}
};

TEST_F(ExportPeerTest, TheNodeTableAloneWritesTheHierarchyWithItsTransforms) {
  CFBXImportCallback callback(_scene, QStringLiteral("/a/Hero.fbx"), fakefbx::Queries());
  int handles[4] = {};
  auto* hips = static_cast<CJoint*>(callback.AddBone(nullptr, &handles[0], QStringLiteral("Hips"),
                                                     Vector4(0, 100, 0, 1), Vector4(10, 20, 30, 1), kOne, 1));
  callback.AddBone(hips, &handles[1], QStringLiteral("Spine"), Vector4(0, 10, 5, 1), Vector4(0, 0, 45, 1),
                   Vector4(1, 2, 1, 1), 1);
  callback.AddDummy(hips, QStringLiteral("Prop"), Vector4(3, 0, 0, 1), kZero, Vector4(2, 2, 2, 1), 0, false,
                    false);
  ASSERT_NE(hips->FindCharacter_Tmp(), nullptr);

  // No mesh: the node table alone, from the scene down.
  NoProgress progress;
  FBXExporter* exporter = CreateExporter(NodeI, MeshI, _scene, &progress);
  ASSERT_NE(exporter, nullptr);
  EXPECT_TRUE(exporter->CreateMaterials(nullptr, 0));
  EXPECT_TRUE(exporter->CreateHierarchy(nullptr, 0, nullptr, 0));
  const QString path = _folder.filePath(QStringLiteral("nodes.fbx"));
  EXPECT_TRUE(exporter->FBXExport(path, SceneI));
  exporter->DestroyExporter();
  // Released once the exporter is destroyed, so a pool string it may still hold stays valid while
  // the file is written.
  StringPool::Release();

  const aiScene* scene = ReadWithAssimp(path);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->mNumMeshes, 0u);
  // Hips was added without a parent, so its expected parent is the character the callback created
  // for it, named Hero after the path /a/Hero.fbx.
  const struct {
    const char* name;
    const char* parent;
  } nodes[] = {{"Hips", "Hero"}, {"Spine", "Hips"}, {"Prop", "Hips"}};
  for (const auto& n : nodes) {
    SCOPED_TRACE(n.name);
    const aiNode* node = scene->mRootNode->FindNode(n.name);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->mParent, nullptr);
    EXPECT_STREQ(node->mParent->mName.C_Str(), n.parent);
    // assimp's node matrix is relative to the parent, and GetLTM is compared on the same footing:
    // Spine must show its own offset (0, 10, 5), without the 100 of Hips.
    const Mat4f ours = Named<CObject3D>(QString::fromLatin1(n.name))->GetLTM();
    const Mat4f theirs = FromAssimp(node->mTransformation);
    // Column 3 is the translation, with values up to 100, so it gets 0.01 of slack where the axis
    // columns get 0.0001. The constant bottom row is left out.
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(theirs[c][r], ours[c][r], 1e-4f * (c == 3 ? 100.f : 1.f)) << c << r;
  }
}

TEST_F(ExportPeerTest, AssimpReadsTheExportedKeysOfEveryAnimatedNode) {
  Import(QStringLiteral(KESTRUNE_TEST_DATA "/character.fbx"));
  auto* hips = Named<CJoint>(QStringLiteral("Hips"));
  ASSERT_NE(hips, nullptr);
  CCharacter* character = hips->FindCharacter_Tmp();
  // One animation of the rig's character, written with its stored keys and baked.
  std::vector<CAnimation*> animations;
  character->GetAnimDummy()->GetChildrenOfKindRec(animations);
  ASSERT_FALSE(animations.empty());
  // The file must hold exactly one animation for the comparison below. The collected vector, not
  // the tree being changed, is walked while the others are erased.
  for (CAnimation* animation : animations)
    if (animation != animations[0]) animation->Erase();
  for (CCharacter* other : All<CCharacter>()) {
    std::vector<CAnimation*> theirs;
    if (other != character && other->GetAnimDummy()) other->GetAnimDummy()->GetChildrenOfKindRec(theirs);
    for (CAnimation* animation : theirs) animation->Erase();
  }
  CAnimation* animation = animations[0];
  const float secondsPerFrame = 1.f / static_cast<float>(_scene->GetFrameRate());
  // The baked pass has to come first: the layered pass erases animation layers from the scene for
  // good, and the baked keys would then lack them.
  for (uint32_t flags : {CExportPreferences::DefaultFlags,
                         CExportPreferences::DefaultFlags & ~CExportPreferences::BakeAnimations}) {
    SCOPED_TRACE(flags & CExportPreferences::BakeAnimations ? "baked" : "layered");
    SetMemberValue(CExportPreferences::Find(), CExportPreferences::__ExportFlags, flags);
    if (!(flags & CExportPreferences::BakeAnimations)) {
      // assimp merges the layers of an animation: the layered file keeps one of them.
      const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
      while (stacks.GetCount() > 1) stacks[stacks.GetCount() - 1]->Erase();
    }
    const QString path = _folder.filePath(QStringLiteral("keys%1.fbx").arg(flags));
    Run(CActionExportFBX::ActionInfo,
        CParamList(3, new CParameterDirect<CScene*>(_scene), new CParameterDirect<unsigned long>(0ul),
                   new CParameterDirect<QString>(path)));
    ASSERT_TRUE(QFileInfo(path).isFile());
    const aiScene* scene = ReadWithAssimp(path);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->mNumAnimations, 1u);
    const aiAnimation* read = scene->mAnimations[0];

    // What the animation table hands the library, per joint name (the shape controllers' keys go
    // out as shape weights).
    AnimExportInfo info(animation, character, secondsPerFrame);
    ASSERT_EQ(AnimExportInfo::GetLayerCount(&info), 1) << "one layer, as assimp merges layers";
    void* layer = AnimExportInfo::GetLayerId(&info, 0);
    std::map<std::string, unsigned> joints;
    for (unsigned j = 0; j < AnimExportInfo::GetJointCount(&info); ++j)
      if (auto* controller =
              dynamic_cast<CJoint*>(static_cast<CObject3D*>(AnimExportInfo::GetJoint(&info, j))))
        if (AnimExportInfo::GetTranslateKeyCount(&info, layer, j) > 0)
          joints[controller->GetName().GetName().toStdString()] = j;
    ASSERT_FALSE(joints.empty());
    std::map<std::string, const aiNodeAnim*> channels;
    for (unsigned c = 0; c < read->mNumChannels; ++c)
      channels[read->mChannels[c]->mNodeName.C_Str()] = read->mChannels[c];
    // Checked in both directions: no channel without a keyed joint here, and no keyed joint
    // without a channel in the loop below.
    for (const auto& [name, channel] : channels) EXPECT_EQ(joints.count(name), 1u) << name << " is animated";
    for (const auto& [name, j] : joints) {
      SCOPED_TRACE(name);
      // Must precede the lookup, since operator[] on a missing name would insert a null channel.
      ASSERT_EQ(channels.count(name), 1u);
      const aiNodeAnim* channel = channels[name];
      const unsigned count = AnimExportInfo::GetTranslateKeyCount(&info, layer, j);
      ASSERT_EQ(channel->mNumPositionKeys, count);
      ASSERT_EQ(channel->mNumRotationKeys, AnimExportInfo::GetRotateKeyCount(&info, layer, j));
      ASSERT_EQ(channel->mNumScalingKeys, AnimExportInfo::GetScaleKeyCount(&info, layer, j));
      // Key times are in ticks, and assimp uses 0 for an unspecified rate; dividing by 1 then
      // takes the times as seconds.
      const double ticks = read->mTicksPerSecond > 0 ? read->mTicksPerSecond : 1.0;
      for (unsigned k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        float time = 0.f, t[3], s[3], r[3], out[3], in[3];
        unsigned codes[3];
        AnimExportInfo::GetTranslateKeyInfo(&info, layer, j, k, time, t, codes, out, in);
        EXPECT_NEAR(channel->mPositionKeys[k].mTime / ticks, time, 1e-4);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(channel->mPositionKeys[k].mValue[c], t[c], 1e-3f);
        AnimExportInfo::GetScaleKeyInfo(&info, layer, j, k, time, s, codes, out, in);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(channel->mScalingKeys[k].mValue[c], s[c], 1e-4f);
        AnimExportInfo::GetRotateKeyInfo(&info, layer, j, k, time, r);
        // X turns first: Rz * Ry * Rx.
        const Quatf expected = glm::angleAxis(glm::radians(r[2]), Vec3f(0, 0, 1)) *
                               glm::angleAxis(glm::radians(r[1]), Vec3f(0, 1, 0)) *
                               glm::angleAxis(glm::radians(r[0]), Vec3f(1, 0, 0));
        const aiQuaternion& q = channel->mRotationKeys[k].mValue;
        // A quaternion and its negative are the same rotation, hence the absolute value. A dot
        // product of 1 - 0.00001 means a half angle of about 0.0045 radians, so rotations may
        // differ by roughly half a degree.
        const float dot = expected.w * q.w + expected.x * q.x + expected.y * q.y + expected.z * q.z;
        EXPECT_NEAR(std::fabs(dot), 1.f, 1e-5f);
      }
    }
    StringPool::Release();
  }
}

}  // namespace
