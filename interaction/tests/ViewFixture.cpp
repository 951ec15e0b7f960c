/*
 * Builds a small scene in a real GL window and drives it with synthetic mouse events, so tests
 * exercise the same input path as a user. The surface format is set once for the suite, while the
 * host, document and dialog manager are made anew for each test and released after it. Tests send
 * events, close the message with AfterMessage and draw with Frame before they read positions.
 * ScreenOf and the points derived from it depend on the matrices and view rectangle of the last
 * frame.
 */
#include "interaction/tests/ViewFixture.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "tests/support/HostSurfaceFormat.h"
#include "tests/support/NamedObject.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenderDialog.h"
#include "ui/host/CustomControlGL.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <set>

namespace interactiontest {

// Static because the suite's static set-up stores it and the static tear-down puts it back as the
// default format.
QSurfaceFormat ViewFixture::s_saved;

void ViewFixture::SetUpTestSuite() {
  s_saved = pomtest::UseHostSurfaceFormat();
  CDataObjectContentRegManager::FinalizeAll();
}

void ViewFixture::TearDownTestSuite() {
  QSurfaceFormat::setDefaultFormat(s_saved);
}

void ViewFixture::SetUp() {
  _host = new CCustomControlGL(nullptr);
  _host->resize(800, 600);
  // The spy is attached before the window is shown, so a signal sent during show() is counted and
  // the wait below is skipped.
  QSignalSpy loaded(_host, &CCustomControlGL::loaded);
  _host->show();
  // A failed assertion leaves SetUp and skips the test body, but GoogleTest still runs TearDown,
  // which deletes the host.
  ASSERT_TRUE(loaded.count() == 1 || loaded.wait(30000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(_host));

  _document = pomtest::NewEmptyDocument();
  pomtest::MakeCurrent(_document);
  _scene = CScene::Create_();
  _scene->SetParent(_document);
  _scene->CreateLayouts();
  _scene->ChangeLayout(CScene::LayoutSingle, -1, -1);
  // The window of the fixture is no main window: the views take its size here.
  _scene->OnSize(800, 600);
  _character = pomtest::MakeNamed<CCharacter>("Hero", _scene);
  _hip = pomtest::MakeNamed<CJoint>("Hip", _character);
  _knee = pomtest::MakeNamed<CJoint>("Knee", _hip);
  CCharacterPose* pose = _character->FindRefPose();
  pose->SetMatrix(_hip->GetControllerIndex(), Mat4f(1.f));
  // The hip's matrix is the identity, so 20 units along x is the knee's offset from the hip and
  // from the origin alike.
  pose->SetMatrix(_knee->GetControllerIndex(), glm::translate(Mat4f(1.f), Vec3f(20.f, 0.f, 0.f)));
  _scene->SetCurrentCharacter(_character);
  _camera = _scene->GetFocusedCam();
  ASSERT_NE(_camera, nullptr);
  SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 70.f)));
  // The distance equals the camera's z, which puts the orbit's pivot at the origin, on the hip: 70
  // - 70 = 0.
  SetMemberValue(_camera, CCameraBase::___targetDistance, 70.f);
  _camera->SetRenderFlag(CCameraBase::RenderJoints, true);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  CDialogManager::Get()->OnFileChanged();
  CDialogManager::Get()->OnAfterCommand();
  Frame();
  // The context's windows, opened by the first frame, would cover the joints: these tests are
  // about the view alone.
  const std::set<CRenderDialog*> dialogs = CDialogManager::Get()->GetDialogs();
  // The loop runs over a copy of the set, so it stays valid even if destroying a window changes
  // the manager's own set.
  for (CRenderDialog* dialog : dialogs) dialog->DestroyWindow();
  Frame();
}

void ViewFixture::TearDown() {
  delete _host;
  _host = nullptr;
  // The dialog manager holds the host's root: the next test's host makes its own.
  CDialogManager::Release();
  pomtest::ReleaseWorkspace();
}

// Grabbing the framebuffer renders at once instead of waiting for a paint event; the image itself
// is not needed.
void ViewFixture::Frame() {
  (void)_host->grabFramebuffer();
}

// Projects the object's origin to clip space, divides by w and maps -1..1 onto the view rectangle,
// with y turned over because pixels count downwards. In a rectangle of 800 x 600 at (0, 0), the
// center of the view gives (400, 300) and an ndc y of 0.5 gives row 150. The object must not lie
// in the camera's own plane, where w is 0.
QPoint ViewFixture::ScreenOf(const CObject3D* object) {
  CPomeliaView* view = _scene->GetFocusedView();
  const Vec3f world(const_cast<CObject3D*>(object)->GetCurrentGTT().matrix[3]);
  // The matrices come from _camera but the rectangle from the focused view, so a test that changes
  // the view's camera must update _camera as well.
  const glm::vec4 clip = _camera->GetProjMatrix() * _camera->GetViewMatrix() * glm::vec4(world, 1.f);
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  const QRectangle& r = view->m_rect;
  return QPoint(r.left + int((ndc.x + 1.f) * 0.5f * float(r.Width())),
                r.top + int((1.f - ndc.y) * 0.5f * float(r.Height())));
}

QPoint ViewFixture::Empty() {
  // Halfway between the hip and the view's left edge, well below the bones.
  const QPoint hip = ScreenOf(_hip);
  // With the hip at (400, 300) and the view's left edge at 0 this is (200, 400).
  return QPoint((hip.x() + _scene->GetFocusedView()->m_rect.left) / 2, hip.y() + 100);
}

bool ViewFixture::IsViewSpace(QPoint point) {
  unsigned part = 0;
  // The GL context is current just for the pick and is given back before returning.
  _host->makeCurrent();
  const bool free = _host->InterfacePick(point, part) == nullptr;
  _host->doneCurrent();
  return free;
}

void ViewFixture::Press(Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers) {
  // The event goes to the native window. The host has no parent, so its widget coordinates are
  // also the window's.
  QTest::mousePress(_host->windowHandle(), button, modifiers, point);
}

void ViewFixture::Release(Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers) {
  QTest::mouseRelease(_host->windowHandle(), button, modifiers, point);
}

void ViewFixture::Move(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  // A move changes no button, hence NoButton; the held ones travel in `buttons`. sendEvent
  // delivers synchronously, so the event can live on the stack.
  QMouseEvent move(QEvent::MouseMove, point, _host->mapToGlobal(point), Qt::NoButton, buttons, modifiers);
  QApplication::sendEvent(_host, &move);
}

void ViewFixture::Wheel(QPoint point, int delta) {
  // Only the vertical angle delta is filled in; 120 is one notch of an ordinary wheel.
  QWheelEvent wheel(QPointF(point), QPointF(_host->mapToGlobal(point)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(_host, &wheel);
}

void ViewFixture::AfterMessage() {
  CUserActionManager::Get()->AfterMessage();
}

std::vector<CObject3D*> ViewFixture::Selected() {
  std::vector<CSelection*> selections;
  CSelectionManager::Get(_scene)->GetSelectionList(selections, nullptr);
  // The list is put in order by selection index here, so callers can compare it element by
  // element.
  std::sort(selections.begin(), selections.end(),
            [](CSelection* a, CSelection* b) { return a->GetSelectionIndex() < b->GetSelectionIndex(); });
  std::vector<CObject3D*> objects;
  // A selection without a parent is left out. The cast is unchecked, so whatever is selected must
  // be a CObject3D.
  for (CSelection* selection : selections)
    if (CDataObject* parent = selection->GetParent()) objects.push_back(static_cast<CObject3D*>(parent));
  return objects;
}

Mat4f ViewFixture::CameraLTM() const {
  return _camera->GetLTM();
}

CAnimation* MakeWalk(CCharacter* character) {
  CAnimation* animation = pomtest::MakeNamed<CAnimation>("Walk", character);
  CAnimStack* stack = nullptr;
  int index = 0;
  CAnimStack::CreateMRSStack(stack, index, animation);
  // The array gets its three entries before the loop writes times to indexes 0 to 2.
  stack->TimeArrayResize(3);
  const int32_t times[] = {0, 9, 20};
  for (uint32_t i = 0; i < 3; ++i) stack->TimeArraySetKeyTime(i, times[i]);
  // The dialog manager is not told of the new current animation; a caller that needs it to follow
  // must notify it afterwards.
  character->SetCurrentAnim(animation);
  return animation;
}

}  // namespace interactiontest
