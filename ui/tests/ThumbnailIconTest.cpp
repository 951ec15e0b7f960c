// Class icons load "Tree_<name>.png" at the height asked, the last height winning; a thumbnail
// hands its mouse to its dialog, answers its data's index and destroys itself when its data goes.
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/ObjectIcon.h"
#include "render/InterfaceDrawEngine.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ObjectIcons.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/controls/RenderThumbnail.h"
#include "ui/controls/ThumbnailInterfaces.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// A thumbnail's data as the face editor keeps it: an index member and an image.
class CTestThumbnailData : public CDataObject, public CThumbnailDataInterface {
  POM_DATA_OBJECT(CTestThumbnailData)

 public:
  static CMemberStructAtom<int> __Index;
  InterfaceTexture* GetTexture() override { return nullptr; }
  int GetThumbnailIndex() override {
    DoUpdateMemberValue(__Index);
    return index;
  }
  void SetThumbnailIndex(int value) override { SetMemberValue(this, __Index, value); }
  int index = -1;
};
POM_DATA_OBJECT_CLASS(CTestThumbnailData, CDataObject, "Test Thumbnail Data", 0, "");
POM_MEMBER(CTestThumbnailData, Index, index, 0);

namespace {

// A thumbnail dialog that records what its thumbnails tell it.
class RecordingDialog : public CRenderControl, public CThumbnailDialogInterface {
 public:
  using CRenderControl::CRenderControl;
  void LButtonDownOnThumbnail(const QPoint&, CRenderThumbnail*) override { calls.push_back("down"); }
  void LButtonUpOnThumbnail() override { calls.push_back("up"); }
  void RButtonUpOnThumbnail(const QPoint&, CRenderThumbnail*) override { calls.push_back("menu"); }
  void MouseMove(const QPoint&, CRenderThumbnail*) override { calls.push_back("move"); }
  void ApplyThumbnailData(CRenderThumbnail*) override { calls.push_back("apply"); }
  void RemoveThumbnail(CRenderThumbnail*) override { calls.push_back("remove"); }
  std::vector<std::string> calls;
};

InterfaceTexture* RecordingLoader(const QString& name, unsigned height);
std::map<std::string, unsigned>& Loaded() {
  static std::map<std::string, unsigned> loaded;
  return loaded;
}
// One fake texture per (image, height), so a reload at another height gives another texture.
InterfaceTexture* RecordingLoader(const QString& name, unsigned height) {
  static std::map<std::pair<std::string, unsigned>, InterfaceTexture> textures;
  Loaded()[name.toStdString()] = height;
  return &textures[{name.toStdString(), height}];
}

TEST(ObjectIcons, IconsLoadTheirTreeImageAtTheLastHeight) {
  objecticons::SetImageLoader(&RecordingLoader);
  // Icons live as long as the program, as those of the class registrations do.
  static CObjectIcon dummy(QStringLiteral("Dummy"));
  static CObjectIcon none(QStringLiteral(""));
  objecticons::InitIcons(15);
  EXPECT_EQ(Loaded().at("Tree_Dummy.png"), 15u);
  InterfaceTexture* first = dummy.GetTexture();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(none.GetTexture(), nullptr);
  objecticons::InitIcons(21);
  EXPECT_EQ(Loaded().at("Tree_Dummy.png"), 21u);
  EXPECT_NE(dummy.GetTexture(), first);
  EXPECT_EQ(dummy.GetTexture(), RecordingLoader(QStringLiteral("Tree_Dummy.png"), 21));
  objecticons::SetImageLoader(nullptr);
  // Without a render engine the default loader finds nothing.
  objecticons::Init(dummy, 15);
  EXPECT_EQ(dummy.GetTexture(), nullptr);
}

class ThumbnailTest : public ActionTest {
 protected:
  CControlHost host;
};

TEST_F(ThumbnailTest, MouseGoesToTheDialogAndDeletedDataEndsTheThumbnail) {
  auto* dialog = new RecordingDialog(host.GetRoot(), 600);
  auto* data = Make<CTestThumbnailData>(QStringLiteral("sourire"));
  data->index = 3;
  auto* thumbnail = new CRenderThumbnail(dialog, data);
  EXPECT_EQ(thumbnail->GetName().GetId(), 700u);
  EXPECT_EQ(thumbnail->GetStyle(), static_cast<unsigned long>(CRenderControl::StyleVisible));
  EXPECT_FALSE(thumbnail->IsSelected());
  EXPECT_EQ(thumbnail->GetIndex(), 3);
  EXPECT_EQ(thumbnail->GetToolTipText(0), QStringLiteral("sourire"));
  thumbnail->SetIndex(5);
  EXPECT_EQ(data->index, 5);
  thumbnail->OnLButtonDown(0, QPoint(1, 1), 0);
  thumbnail->OnMouseMove(1, QPoint(2, 1), 0);
  thumbnail->OnLButtonUp(0, QPoint(2, 1), 0);
  thumbnail->OnLButtonDblClk(0, QPoint(2, 1), 0);
  thumbnail->OnMButtonUp(0, QPoint(2, 1), 0);
  thumbnail->OnRButtonUp(0, QPoint(2, 1), 0);
  EXPECT_EQ(dialog->calls, (std::vector<std::string>{"down", "move", "up", "apply", "apply", "menu"}));

  data->Erase();
  CloseSetUpStep();
  EXPECT_EQ(thumbnail->GetIndex(), -1);
  EXPECT_EQ(thumbnail->GetData(), nullptr);
  EXPECT_TRUE(host.IsPendingDestruction(thumbnail));
  host.DestroyControls();
  EXPECT_EQ(dialog->calls.back(), "remove");
  EXPECT_TRUE(dialog->GetChildren().empty());
}

TEST_F(ThumbnailTest, TheSelectionFrameIsOnePixelOutside) {
  const QRectangle rect(10, 20, 73, 83);
  const QRectangle frame = CRenderThumbnail::SelectionFrame(rect);
  EXPECT_EQ(frame.left, 9);
  EXPECT_EQ(frame.top, 19);
  EXPECT_EQ(frame.right, 74);
  EXPECT_EQ(frame.bottom, 84);
  // Without a dialog the mouse goes nowhere and nothing breaks.
  auto* loose = new CRenderThumbnail(host.GetRoot(), nullptr);
  loose->OnLButtonDown(0, QPoint(1, 1), 0);
  EXPECT_EQ(loose->GetIndex(), -1);
  EXPECT_EQ(loose->GetToolTipText(0), QString());
  loose->MoveWindow(10, 40);
  loose->ResizeWindow(64, 64);
  EXPECT_EQ(loose->PaintRect(15).top, 25);
  EXPECT_EQ(loose->PaintRect(15).bottom, 88);
}

}  // namespace
