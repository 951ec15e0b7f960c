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
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Times = std::vector<int32_t>;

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
  const WalkLayer found = MakeWalkLayerCurrent();
  ASSERT_NE(found.track, nullptr);
  CAnimStack* layer = found.layer;
  CAnimTrackMRS* track = found.track;
  auto hipX = [&](uint32_t key) { return track->GetKeyMRS(key)->GetMRS().translationX; };

  // On the key at frame 10: the copy goes one gap later, selected and current.
  ShowFrame(10);
  size_t lines = LogLines();
  Key(Qt::Key_K);
  ASSERT_EQ(KeyTimes(layer), (Times{0, 10, 20, 30}));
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
  EXPECT_EQ(KeyTimes(layer), (Times{0, 10, 20}));

  // Between the keys: a key at frame 5 holding the walk's pose there; the later keys stay.
  ShowFrame(5);
  const float between = track->GetInterpolValue(layer, 5)->translationX;
  lines = LogLines();
  Key(Qt::Key_K);
  ASSERT_EQ(KeyTimes(layer), (Times{0, 5, 10, 20}));
  EXPECT_EQ(LogLines(), lines + 1);
  EXPECT_NEAR(hipX(1), between, 1e-4f);
  EXPECT_GT(hipX(1), 0.f);
  EXPECT_LT(hipX(1), Stride);

  // The new key deleted: the key after it takes its gap back.
  ASSERT_TRUE(Run("StackerDeleteKey"));
  EXPECT_EQ(KeyTimes(layer), (Times{0, 5, 15}));
  ASSERT_TRUE(Run("Undo"));
  EXPECT_EQ(KeyTimes(layer), (Times{0, 5, 10, 20}));
  ASSERT_TRUE(Run("Undo"));
  EXPECT_EQ(KeyTimes(layer), (Times{0, 10, 20}));
}

}  // namespace

namespace {

// The layer commands by their names, as a shortcut bound to them runs them: a new layer above the
// walk, moved down under it, merged back into one walk layer, each one undo step.
TEST_F(StackerKeySession, LayerCommandsRunByNameEachOneUndoStep) {
  ASSERT_NE(Open(WriteCharacterDocument("layers.pom", 1)), nullptr);
  const WalkLayer found = MakeWalkLayerCurrent();
  ASSERT_NE(found.layer, nullptr);
  CAnimation* walk = found.walk;
  CAnimStack* layer = found.layer;
  Frame();

  ASSERT_TRUE(Run("CreateStacker"));
  ASSERT_EQ(walk->GetStackList().GetCount(), 2u);
  CAnimStack* made = walk->GetStackList().GetAt(0);
  // Named "New Stack", made unique beside the walk layer of the same name.
  EXPECT_TRUE(made->GetName().GetName().startsWith(QStringLiteral("New Stack")));
  EXPECT_EQ(walk->GetCurrentStack(), made);
  EXPECT_EQ(walk->GetStackList().GetAt(1), layer);

  // Selected and current: down one row, not further.
  Edit([&] {
    walk->ClearSelectedStackList();
    CRefArrayAccessor<CAnimStack> selected(walk, CAnimation::__SelectedStackList);
    selected.Insert(0, made);
  });
  ASSERT_TRUE(Run("DownStacker"));
  EXPECT_EQ(walk->GetStackList().GetAt(1), made);
  Run("DownStacker");
  EXPECT_EQ(walk->GetStackList().GetAt(1), made);

  // The walk merged with nothing selected but itself and the new layer below: one layer keyed as
  // the walk was.
  Edit([&] { walk->SetCurrentStack(layer); });
  ASSERT_TRUE(Run("MergeStacker"));
  ASSERT_EQ(walk->GetStackList().GetCount(), 1u);
  CAnimStack* merged = walk->GetStackList().GetAt(0);
  EXPECT_EQ(KeyTimes(merged), (Times{0, 10, 20}));
  ASSERT_TRUE(Run("Undo"));
  EXPECT_EQ(walk->GetStackList().GetCount(), 2u);
}

}  // namespace
