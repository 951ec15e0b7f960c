// Keys made and removed in the running program: a document with the walker is opened in the
// animation context, its walk layer edited; K on the key at frame 10 copies it one gap later, K
// between keys keys the walk's pose there, each press one undo step and one log line; the
// Stacker's deletion closes the holes again.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Times = std::vector<int32_t>;

Times TimesOf(const CAnimStack* stack) {
  Times times;
  for (const CAnimStackKey& entry : stack->GetTimeArray()) times.push_back(entry.Time);
  return times;
}

class StackerKeySession : public UserSession {
 protected:
  void ShowFrame(int frame) {
    Edit([&] { Scene()->SetCurrentTimeOnTimeLine(frame); });
    Frame();
  }
  size_t LogLines() const { return CUserActionManager::Get()->GetLogLines().size(); }
};

TEST_F(StackerKeySession, KCopiesTheCurrentKeyAndKeysThePoseBetweenKeys) {
  ASSERT_NE(Open(WriteCharacterDocument("walk.pom", 1)), nullptr);
  CObject3D* hip = Find(JointNames[0]);
  ASSERT_NE(hip, nullptr);
  CAnimation* walk = CCharacter::FindCharacter(hip)->GetCurrentAnim();
  auto* layer = dynamic_cast<CAnimStack*>(walk->GetChild(CAnimStack::ClassReg()));
  ASSERT_NE(layer, nullptr);
  Edit([&] { walk->SetCurrentStack(layer); });
  auto* track = dynamic_cast<CAnimTrackMRS*>(hip->GetTrack(layer));
  ASSERT_NE(track, nullptr);
  auto hipX = [&](uint32_t key) { return track->GetKeyMRS(key)->GetMRS().translationX; };

  // On the key at frame 10: the copy goes one gap later, selected and current.
  ShowFrame(10);
  size_t lines = LogLines();
  Key(Qt::Key_K);
  ASSERT_EQ(TimesOf(layer), (Times{0, 10, 20, 30}));
  EXPECT_EQ(LogLines(), lines + 1);
  EXPECT_TRUE(
      CUserActionManager::Get()->GetLogLines().back().startsWith(QStringLiteral("StackerCreateKey ")));
  EXPECT_FLOAT_EQ(hipX(2), hipX(1));
  EXPECT_EQ(Scene()->GetCurrentTimeOnTimeLine(), 20);
  const auto* selection = static_cast<CAnimStackSelection*>(layer->GetChild(CAnimStackSelection::ClassReg()));
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->GetSelectionArray(), (std::vector<uint8_t>{0, 0, 1, 0}));
  // One undo step takes it back.
  ASSERT_TRUE(Run("Undo"));
  EXPECT_EQ(TimesOf(layer), (Times{0, 10, 20}));

  // Between the keys: a key at frame 5 holding the walk's pose there; the later keys stay.
  ShowFrame(5);
  const float between = track->GetInterpolValue(layer, 5)->translationX;
  lines = LogLines();
  Key(Qt::Key_K);
  ASSERT_EQ(TimesOf(layer), (Times{0, 5, 10, 20}));
  EXPECT_EQ(LogLines(), lines + 1);
  EXPECT_NEAR(hipX(1), between, 1e-4f);
  EXPECT_GT(hipX(1), 0.f);
  EXPECT_LT(hipX(1), Stride);

  // The new key deleted: the key after it takes its gap back.
  ASSERT_TRUE(Run("StackerDeleteKey"));
  EXPECT_EQ(TimesOf(layer), (Times{0, 5, 15}));
  ASSERT_TRUE(Run("Undo"));
  EXPECT_EQ(TimesOf(layer), (Times{0, 5, 10, 20}));
  ASSERT_TRUE(Run("Undo"));
  EXPECT_EQ(TimesOf(layer), (Times{0, 10, 20}));
}

}  // namespace
