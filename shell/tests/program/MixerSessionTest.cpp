// The Mixer window in the running program: in the animation context it is open beside the views;
// its create button adds a layer above the walk layer (one undo step, the new row open for
// renaming), dragging a row's weight slider by a quarter of its free rail changes that layer's
// weight by 0.25 and its eye hides it, each as one undo step.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/MixerDialog.h"
#include "animeditors/RenderStackSlide.h"
#include "animeditors/StackerListCtrl.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

CMixerDialog* OpenMixer() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CMixerDialog*>(manager->FindDialog(&CMixerDialog::DialogReg)) : nullptr;
}

TEST_F(UserSession, TheMixerCreatesALayerAndItsSliderBlendsItInOneStepEach) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  Frame();
  CMixerDialog* mixer = OpenMixer();
  ASSERT_NE(mixer, nullptr);
  auto* animation = dynamic_cast<CAnimation*>(CDialogManager::Get()->GetCurrentAnimation());
  ASSERT_NE(animation, nullptr);
  ASSERT_EQ(animation->GetStackList().GetCount(), 1u);
  CAnimStack* walk = animation->GetStackList()[0];
  CUserActionManager* actions = CUserActionManager::Get();
  CUndoRedoManager* undo = CUndoRedoManager::Get();
  ASSERT_EQ(mixer->GetList()->GetCount(), 1u);

  // The create button: a new layer above the walk layer, current, its row open for renaming.
  size_t lines = actions->GetLogLines().size();
  Click(Centre(mixer->GetCreateButton()->GetWindowRect()));
  Frame();
  ASSERT_EQ(animation->GetStackList().GetCount(), 2u);
  EXPECT_EQ(animation->GetStackList()[1], walk);
  CAnimStack* added = animation->GetStackList()[0];
  EXPECT_EQ(animation->GetCurrentStack(), added);
  ASSERT_GT(actions->GetLogLines().size(), lines);
  EXPECT_TRUE(actions->GetLogLines()[lines].startsWith(QStringLiteral("CreateStacker ")))
      << actions->GetLogLines()[lines].toStdString();
  EXPECT_EQ(mixer->GetList()->GetRenameIndex(), 0u);
  EXPECT_EQ(mixer->GetList()->GetCount(), 2u);
  Key(Qt::Key_Escape);
  Frame();

  // The walk row's slider, dragged left from its thumb by a quarter of the free rail.
  ASSERT_EQ(mixer->GetList()->GetSpecialControls().size(), 2u);
  auto* slide = dynamic_cast<CRenderStackSlide*>(mixer->GetList()->GetSpecialControls()[1]);
  ASSERT_NE(slide, nullptr);
  ASSERT_EQ(slide->GetStack(), walk);
  ASSERT_FLOAT_EQ(walk->GetOpacity(), 1.f);
  const QRectangle window = slide->GetWindowRect();
  const QRectangle draw = slide->GetDrawRect();
  const QRectangle thumb = slide->GetThumbRect();
  const QPoint from(window.left + (thumb.left + thumb.right) / 2 - draw.left,
                    window.top + (thumb.top + thumb.bottom) / 2 - draw.top);
  const int quarter = slide->GetFreeWidth() / 4;
  const QPoint to(from.x() - quarter, from.y());
  lines = actions->GetLogLines().size();
  Drag(Qt::LeftButton, from, to);
  Frame();
  // 0.75 when the free rail divides by four, else the hundredth nearest the pointer's distance.
  EXPECT_FLOAT_EQ(walk->GetOpacity(),
                  CRenderSlide<float>::DragValue(1.f, -quarter, slide->GetFreeWidth(), 0.f, 1.f));
  EXPECT_GE(walk->GetOpacity(), 0.75f);
  EXPECT_LT(walk->GetOpacity(), 0.8f);
  EXPECT_EQ(actions->GetLogLines().size(), lines + 1);

  // The walk row's eye hides the layer, one step again.
  ASSERT_NE(walk->GetFlags() & CAnimStack::FlagVisible, 0u);
  lines = actions->GetLogLines().size();
  Click(Centre(mixer->GetList()->GetShowButtons()[1]->GetWindowRect()));
  Frame();
  EXPECT_EQ(walk->GetFlags() & CAnimStack::FlagVisible, 0u);
  EXPECT_EQ(actions->GetLogLines().size(), lines + 1);
  undo->Undo(Document());
  Frame();
  EXPECT_NE(walk->GetFlags() & CAnimStack::FlagVisible, 0u);

  undo->Undo(Document());
  Frame();
  EXPECT_FLOAT_EQ(walk->GetOpacity(), 1.f);
  undo->Undo(Document());
  Frame();
  EXPECT_EQ(animation->GetStackList().GetCount(), 1u);
  EXPECT_EQ(mixer->GetList()->GetCount(), 1u);
}

}  // namespace
