// The FBX import command on the Blender-made animated character of the Kestrune tests: each of its
// two actions becomes an animation whose joints move as Blender moves them.
#include "exchange/ExchangeActions.h"
#include "exchange/tests/FBXImportFixture.h"

#include "animation/AnimCacheManager.h"
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "tests/support/ActionTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ImportAnimatedFileTest = FBXImportFixture;

// Blender's 4 x 4 row-major world matrix (metres, Z up) as a matrix of ours (centimetres, Y up).
Mat4f FromBlender(const QJsonArray& rows) {
  Mat4f b(1.f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) b[c][r] = float(rows[r * 4 + c].toDouble());
  // Z up to Y up: (x, y, z) -> (x, z, -y); metres to centimetres.
  Mat4f axes(1.f);
  axes[0] = Vec4f(1, 0, 0, 0);
  axes[1] = Vec4f(0, 0, -1, 0);
  axes[2] = Vec4f(0, 1, 0, 0);
  Mat4f m = axes * b * glm::inverse(axes);
  m[3] = Vec4f(Vec3f(m[3]) * 100.f, 1.f);
  return m;
}

TEST_F(ImportAnimatedFileTest, EachActionMovesTheJointsAsBlenderDoes) {
  QFile file(QStringLiteral(KESTRUNE_TEST_DATA "/animated.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject blender = QJsonDocument::fromJson(file.readAll()).object();
  const int fps = blender[QStringLiteral("fps")].toInt();
  const int start = blender[QStringLiteral("actionStart")].toInt();
  Import(QStringLiteral(KESTRUNE_TEST_DATA "/animated.fbx"), unsigned(fps));
  EXPECT_EQ(_scene->GetFrameRate(), unsigned(fps));

  auto* hips = Named<CJoint>(QStringLiteral("Hips"));
  ASSERT_NE(hips, nullptr);
  CCharacter* character = CCharacter::FindCharacter(hips);
  ASSERT_NE(character, nullptr);
  // The exporter's scene is about 2 m tall.
  const float tolerance = 200.f * 1e-3f;
  const QJsonObject actions = blender[QStringLiteral("matrices")].toObject();
  const QJsonArray bones = blender[QStringLiteral("bones")].toArray();
  for (const QString& action : actions.keys()) {
    SCOPED_TRACE(action.toStdString());
    // The exporter names the stacks "<armature>|<action>".
    CAnimation* animation = nullptr;
    std::vector<CAnimation*> all;
    character->GetChildrenOfKindRec(all);
    for (CAnimation* candidate : all)
      if (candidate->GetName().GetName().endsWith(action)) animation = candidate;
    ASSERT_NE(animation, nullptr);
    ASSERT_GT(animation->GetStackList().GetCount(), 0u);
    const QJsonObject frames = actions[action].toObject();
    const QJsonObject rest = frames[QString::number(start)].toObject();
    for (const QString& frameName : frames.keys()) {
      const int frame = frameName.toInt() - start;
      for (const QJsonValue& boneName : bones) {
        const QString name = boneName.toString();
        SCOPED_TRACE(testing::Message() << name.toStdString() << " at frame " << frame);
        auto* joint = Named<CJoint>(name);
        ASSERT_NE(joint, nullptr);
        // The world motion since the rest frame, which does not depend on how either program
        // orients a bone's own axes.
        const Mat4f ours =
            CAnimCacheManager::Get(character)->GetOrUpdateCachedMixedGTT(joint, animation, frame)->matrix *
            glm::inverse(
                CAnimCacheManager::Get(character)->GetOrUpdateCachedMixedGTT(joint, animation, 0)->matrix);
        const Mat4f theirs = FromBlender(frames[frameName].toObject()[name].toArray()) *
                             glm::inverse(FromBlender(rest[name].toArray()));
        for (int c = 0; c < 3; ++c)
          for (int r = 0; r < 3; ++r) EXPECT_NEAR(ours[c][r], theirs[c][r], 1e-3f) << c << r;
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(ours[3][r], theirs[3][r], tolerance) << r;
      }
    }
  }
}

}  // namespace
