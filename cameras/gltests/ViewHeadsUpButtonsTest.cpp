// The views' heads-up buttons under a GL host, driven by synthetic Qt mouse events: the camera
// name's right-click menu lists the default cameras and the chosen one shows in that view, the
// name does not take a left click away from the view, and the target icon is neither drawn nor
// picked while the view's camera is not animated.
#include "cameras/ViewHeadsUpButtons.h"

#include "objectmodel/FileObject.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/HostSurfaceFormat.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QTest>

#include <vector>

namespace {

class ViewHeadsUpButtonsGL : public testing::Test {
 protected:
  static void SetUpTestSuite() { s_saved = pomtest::UseHostSurfaceFormat(); }
  static void TearDownTestSuite() { QSurfaceFormat::setDefaultFormat(s_saved); }

  void SetUp() override {
    // The document is current before the host exists: the buttons are made at the first frame.
    _document = pomtest::NewEmptyDocument();
    scenedocument::CreateDocumentScene(_document);
    pomtest::MakeCurrent(_document);
    _scene = scenedocument::AsScene(_document->GetScene());
    ASSERT_NE(_scene, nullptr);
    _host = new CCustomControlGL(nullptr);
    _host->resize(800, 600);
    QSignalSpy loaded(_host, &CCustomControlGL::loaded);
    _host->show();
    ASSERT_TRUE(loaded.count() == 1 || loaded.wait(30000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(_host));
    // Without a main window the scene lays its views out over the host only when told.
    _scene->OnSize(800, 600);
    Frame();
  }
  void TearDown() override {
    delete _host;
    _host = nullptr;
    pomtest::ReleaseWorkspace();
  }

  QImage Frame() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return _host->grabFramebuffer();
  }
  CPomeliaView& View(size_t index) { return (*_scene->GetLayoutViews(_scene->GetLayoutIndex()))[index]; }
  CCameraBase* Shown(size_t index) { return View(index).m_camera; }
  std::vector<CContextMenu*> OpenMenus() const {
    std::vector<CContextMenu*> menus;
    for (CRenderControl* control : _host->GetControlHost()->GetPopups(CControlHost::PopupContextMenus))
      if (auto* menu = dynamic_cast<CContextMenu*>(control)) menus.push_back(menu);
    return menus;
  }
  void Move(QPoint p) {
    QMouseEvent move(QEvent::MouseMove, p, _host->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(_host, &move);
  }
  static QPoint Centre(const QRectangle& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

  CFileObject* _document = nullptr;
  CScene* _scene = nullptr;
  CCustomControlGL* _host = nullptr;
  static QSurfaceFormat s_saved;
};
QSurfaceFormat ViewHeadsUpButtonsGL::s_saved;

TEST_F(ViewHeadsUpButtonsGL, ARightClickOnTheNameChoosesTheViewsCamera) {
  CCameraViewButton* button = View(0).m_cameraViewButton;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetParent(), static_cast<CRenderControl*>(_host->GetRoot()));
  EXPECT_EQ(button->m_layoutIndex, _scene->GetLayoutIndex());
  EXPECT_EQ(button->m_viewIndex, 0);
  QRectangle name;
  ASSERT_TRUE(button->ComputeRenderRect(name));
  const QPoint at = Centre(name);

  // The pointer over the name finds the button; a left press there goes to the view instead.
  unsigned part = 0;
  Move(at);
  Frame();
  _host->makeCurrent();
  EXPECT_EQ(_host->InterfacePick(at, part), button);
  _host->doneCurrent();
  EXPECT_EQ(button->CanPick(0x1), 0);

  QTest::mousePress(_host, Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(_host, Qt::RightButton, Qt::NoModifier, at);
  Frame();
  std::vector<CContextMenu*> menus = OpenMenus();
  ASSERT_EQ(menus.size(), 1u);
  CContextMenu* menu = menus.front();
  ASSERT_EQ(menu->GetEntryCount(), CCameraViewButton::DefaultCameraCount);
  for (unsigned i = 0; i < menu->GetEntryCount(); ++i) {
    EXPECT_EQ(menu->GetEntryId(i), CCameraBase::_sCameraNames[i]) << i;
    EXPECT_FALSE(menu->IsSubMenu(i)) << i;
  }

  // The sixth row, "Top", puts the top camera in the view.
  const unsigned top = 5;
  const QRectangle client = menu->GetAbsClientRect();
  const int line = static_cast<int>(menu->GetLineHeight());
  const QPoint row((client.left + client.right) / 2, client.top + static_cast<int>(menu->GetTopMargin()) +
                                                         line / 2 + static_cast<int>(top) * line + line / 2);
  QTest::mouseMove(_host, row);
  Move(row);
  Frame();
  QTest::mouseClick(_host, Qt::LeftButton, Qt::NoModifier, row);
  Frame();
  EXPECT_TRUE(OpenMenus().empty());
  EXPECT_EQ(Shown(0), _scene->GetCameraList()[5]);
  EXPECT_EQ(Shown(0)->GetName().GetName(), QStringLiteral("Top"));
}

TEST_F(ViewHeadsUpButtonsGL, TheTargetIconStaysAwayFromACameraWithoutTarget) {
  CCameraTargetButton* button = View(0).m_cameraTargetButton;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetCameraTarget(), nullptr);
  EXPECT_FALSE(button->MustRender());
  QRectangle icon;
  ASSERT_TRUE(button->ComputeRenderRect(icon));
  const QImage frame = Frame();
  // Nothing but the view's background where the icon would be: no bright pixel.
  int bright = 0;
  for (int y = icon.top; y <= icon.bottom; ++y)
    for (int x = icon.left; x <= icon.right; ++x)
      if (frame.valid(x, y) && qGray(frame.pixel(x, y)) > 160) ++bright;
  EXPECT_EQ(bright, 0);
  unsigned part = 0;
  _host->makeCurrent();
  EXPECT_NE(_host->InterfacePick(Centre(icon), part), button);
  _host->doneCurrent();
}

}  // namespace
