/*
 * Builds the scenario documents that the session tests open, feeds synthetic Qt input to the
 * running program's GL host, and reads the outcome back from the scene, the selection, the dialogs
 * and the rendered frame. SetUp borrows the program's own window and host, so the tests of a run
 * share one live program, and TearDown closes the documents they leave. The usual path is to write
 * a document, open it, send input or run a change, then grab a frame before looking at pixels. The
 * input helpers share the mask of held mouse buttons and let the event loop run before returning,
 * except for a bare press or move.
 */
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "blendshapes/Blendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "rig/LeavingRigMode.h"
#include "rig/PickerDialog.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "shell/PomeliaApp.h"
#include "shell/PomeliaWindow.h"
#include "tests/support/NamedObject.h"
#include "tests/support/TestHome.h"
#include "ui/controls/RenderEdit.h"
#include "ui/core/RenderControl.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenderDialog.h"
#include "ui/host/CustomControlGL.h"
#include "ui/pages/PropertiesDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QTest>
#include <QWheelEvent>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <vector>

// The change a session test runs as one command (see UserSession::Edit).
class CActionSessionEdit : public CUserAction {
  POM_USER_ACTION(CActionSessionEdit)

 public:
  // With no change stored the command still runs and does nothing.
  void Execute(const CParamListBase&, CParamList**) override {
    if (Change()) Change()();
  }
  // The command is started through its registered info with an empty parameter list, so the
  // closure travels through this static slot. There is one slot for the whole program, which is
  // why a change must not start another Edit: the inner call would overwrite the closure that is
  // still running.
  static std::function<void()>& Change() {
    static std::function<void()> change;
    return change;
  }
};
CUserActionInfo<CActionSessionEdit> CActionSessionEdit::ActionInfo("CActionSessionEdit", 0);

namespace {

// ms; a guard against a hang, not a measure.
constexpr int kDeadline = 60000;

// Each joint's place in its parent: a zig-zag, so that no joint hides behind a bone.
const Vec3f kJointOffsets[] = {Vec3f(0.f, -14.f, 0.f), Vec3f(8.f, 10.f, 0.f), Vec3f(-8.f, 10.f, 0.f),
                               Vec3f(5.f, 7.f, 0.f)};

// Depth first, a control before its own children, so the first entry is the edit met first when
// reading the control tree from the top. PropertiesShownName depends on that order.
void CollectEdits(CRenderControl* control, std::vector<CRenderEdit*>& edits) {
  for (CRenderControl* child : control->GetChildren()) {
    if (auto* edit = dynamic_cast<CRenderEdit*>(child)) edits.push_back(edit);
    CollectEdits(child, edits);
  }
}

// Gives null both when no dialog manager exists and when the window is not found, so callers need
// a single test.
CRenderDialog* PropertiesWindow() {
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dialogs->FindDialog(&CPropertiesDialog::DialogReg) : nullptr;
}

}  // namespace

// GoogleTest finds this overload by argument lookup, so a failed comparison of points prints as
// (12, 40) instead of raw bytes.
void PrintTo(const QPoint& point, std::ostream* os) {
  *os << "(" << point.x() << ", " << point.y() << ")";
}

// Parent first: WriteCharacterDocument hangs each joint under the one before it. The order also
// pairs the names with kJointOffsets by index, so a name added here needs an offset there.
const QStringList UserSession::JointNames = {"Hip", "Chest", "Neck", "Head"};
const QRgb UserSession::JointColour = qRgb(7, 199, 107);
const QRgb UserSession::LastSelectedColour = qRgb(255, 255, 255);

// A failed ASSERT leaves SetUp at once and GoogleTest then skips the test body, so tests can use
// _window and _host without checking them. TearDown still runs in that case.
void UserSession::SetUp() {
  PomeliaApp* app = PomeliaApp::Get();
  ASSERT_NE(app, nullptr) << "the program tests run under their own main";
  ASSERT_TRUE(app->IsInitialized());
  _window = app->GetMainWindow();
  ASSERT_NE(_window, nullptr);
  _host = _window->GetGLHost();
  ASSERT_NE(_host, nullptr);
  ASSERT_TRUE(_host->IsCreated());
  _folder = pomtest::MakeTempFolder("session");
}

void UserSession::TearDown() {
  // A stored closure may hold references to locals of the finished test, so it is dropped before
  // closing documents can run anything else.
  CActionSessionEdit::Change() = nullptr;
  // Every document goes without a question; the program is left with one new document.
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  // Counts down so that closing one document does not shift the index of those still to be closed:
  // with three open it closes 2, 1, then 0.
  for (size_t i = workspace->GetDocumentCount(); i-- > 0;) workspace->CloseFile(unsigned(i));
  Wait(20);
}

// Builds the document in memory, saves it into the session's temporary folder and destroys it, so
// a test gets a path and what it later opens has gone through saving and loading. The context is
// stored as the scene's interface context index; the session tests pass 0 for rigging and 1 for
// animation.
QString UserSession::WriteCharacterDocument(const QString& fileName, int context, bool fourViews) {
  CFileObject* document = CFileObject::Create_();
  // Keeps the construction steps below out of the undo history.
  document->SetUndoSuspended(true);
  CScene* scene = CScene::Create_();
  scene->SetParent(document);
  scene->CreateLayouts();
  SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(context));
  SetMemberValue(scene, CScene::__FrameRate, FrameRate);

  auto* walker = pomtest::MakeNamed<CCharacter>("Walker", scene);
  scene->SetCurrentCharacter(walker);
  std::vector<CJoint*> joints;
  CDataObject* parent = walker;
  for (int i = 0; i < JointNames.size(); ++i) {
    CJoint* joint = pomtest::MakeNamed<CJoint>(JointNames[i], parent);
    joints.push_back(joint);
    // Makes a chain rather than four siblings. With the offsets added up, the joints stand at (0,
    // -14), (8, -4), (0, 6) and (5, 13) in the character's space.
    parent = joint;
  }
  CCharacterPose* pose = walker->FindRefPose();
  for (size_t i = 0; i < joints.size(); ++i) {
    const Mat4f local = glm::translate(Mat4f(1.f), kJointOffsets[i]);
    // The reference pose and the joint's own matrix get the same value; if they differed, the
    // character would not stand in its reference pose. The pose is addressed by controller index,
    // which need not equal the position in the joint list.
    if (pose) pose->SetMatrix(joints[i]->GetControllerIndex(), local);
    joints[i]->SetLTM(local);
  }

  // The perspective camera 90 units in front of the character, showing the joints.
  if (fourViews) {
    scene->ChangeLayout(CScene::LayoutFourViews, 0, 1);
    scene->ChangeLayout(CScene::LayoutFourViews, 3, 0);
  } else {
    scene->ChangeLayout(CScene::LayoutSingle, 0, 0);
  }
  CCameraBase* camera = scene->GetCameraList()[0];
  SetMemberValue(camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 90.f)));
  SetMemberValue(camera, CCameraBase::___targetDistance, 90.f);
  for (size_t i = 0; i < scene->GetCameraList().GetCount(); ++i)
    if (CCameraBase* each = scene->GetCameraList()[i]) each->SetRenderFlag(CCameraBase::RenderJoints, true);

  // "Walk": the hip goes from x 0 at frame 0 to x Stride at frame 10; the layer closes at 20.
  auto* walk = pomtest::MakeNamed<CAnimation>("Walk", walker->GetAnimDummy());
  CAnimStack* layer = nullptr;
  int index = 0;
  // Layer and index are passed by reference; the layer created comes back through the first.
  CAnimStack::CreateMRSStack(layer, index, walk);
  const int32_t times[] = {0, 10, 20};
  layer->TimeArrayResize(3);
  for (uint32_t i = 0; i < 3; ++i) layer->TimeArraySetKeyTime(i, times[i]);
  CAnimTrackMRS::Create_()->SetupAdditionalInfo(layer, joints[0]);
  // Asked back from the joint instead of kept from the creation above, which also checks that the
  // track is really attached to this joint and layer.
  auto* track = dynamic_cast<CAnimTrackMRS*>(joints[0]->GetTrack(layer));
  EXPECT_NE(track, nullptr);
  if (track) {
    // Key values are moves from the reference pose.
    for (uint32_t k = 0; k < track->GetKeyCount(); ++k)
      track->SetValue(k, TrackTypeMRS::TranslateX, k == 1 ? Stride : 0.f);
  }
  walker->SetCurrentAnim(walk);
  // Saved as after leaving rigging: the old reference pose is the reference pose and no controller
  // is marked new, so that switching to animation asks nothing.
  CActionRecomputeAnimationsAndUpdateRefPoseOld::UpdateRefPoseOld(walker);
  for (size_t i = 0; i < walker->GetControllers().GetCount(); ++i)
    walker->GetControllers().GetAt(i)->ModifyFlags(0, CObject3D::FlagNewController);

  const QString path = _folder + fileName;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // the path.
  EXPECT_TRUE(document->Save(path, nullptr, false, false)) << document->GetLastSaveError().toStdString();
  document->Destroy();
  return path;
}

// Loading is not assumed to be finished when loadFile returns: the wait keeps handling events
// until the current document bears the path as its name. On a timeout the failure is recorded and
// null returned, so callers wrap the call in ASSERT_NE.
CFileObject* UserSession::Open(const QString& path) {
  _window->loadFile(path);
  const CAtom name(path);
  const bool opened = QTest::qWaitFor(
      [&] {
        CFileObject* current = CWorkspaceManager::Get()->GetCurrentDocument();
        return current && current->GetName() == name;
      },
      kDeadline);
  EXPECT_TRUE(opened) << "opening " << path.toStdString();
  Frame();
  return opened ? Document() : nullptr;
}

CFileObject* UserSession::Document() const {
  return CWorkspaceManager::Get()->GetCurrentDocument();
}

CScene* UserSession::Scene() const {
  return CWorkspaceManager::Get()->GetCurrentScene<CScene>();
}

// A null character, a character without a current animation and an animation without a layer all
// end in null.
CAnimStack* UserSession::WalkLayerOf(CCharacter* character) {
  CAnimation* animation = character ? character->GetCurrentAnim() : nullptr;
  return animation ? dynamic_cast<CAnimStack*>(animation->GetChild(CAnimStack::ClassReg())) : nullptr;
}

// On failure the result is filled as far as the search got and the rest stays unset, so a caller
// checks the last member it needs, the layer or the track. The layer is made current inside Edit,
// so the program sees it as a command.
UserSession::WalkLayer UserSession::MakeWalkLayerCurrent() {
  WalkLayer found;
  found.hip = Find(JointNames[0]);
  CCharacter* character = found.hip ? CCharacter::FindCharacter(found.hip) : nullptr;
  found.walk = character ? character->GetCurrentAnim() : nullptr;
  found.layer = WalkLayerOf(character);
  if (!found.layer) return found;
  Edit([&] { found.walk->SetCurrentStack(found.layer); });
  found.track = dynamic_cast<CAnimTrackMRS*>(found.hip->GetTrack(found.layer));
  return found;
}

// The closing entry is included: the written walker gives 0, 10, 20.
std::vector<int32_t> UserSession::KeyTimes(const CAnimStack* layer) {
  std::vector<int32_t> times;
  for (const CAnimStackKey& entry : layer->GetTimeArray()) times.push_back(entry.Time);
  return times;
}

// Lays out 25 vertices row by row from (x0, y0) and joins them into 16 quads. The far corner is at
// x0 + 4 dx, y0 + 4 dy.
CMesh* UserSession::AddSkinnedPlane(CDataObject* character, const QString& name, float x0, float y0, float z,
                                    float dx, float dy) {
  std::vector<Vec4f> vertices;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) vertices.emplace_back(x0 + dx * float(c), y0 + dy * float(r), z, 1.f);
  std::vector<std::array<uint32_t, 4>> quads;
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t c = 0; c < 4; ++c) {
      // Five vertices to a row, so v + 5 is the vertex one row further. For r = 1, c = 2 the quad
      // is 7, 8, 13, 12, which runs round the cell; listing 12 before 13 would cross it.
      const uint32_t v = r * 5 + c;
      quads.push_back({v, v + 1, v + 6, v + 5});
    }
  return AddSkinnedQuads(character, name, vertices, quads);
}

// Polygons refer to vertices in two stages: a polygon record lists corner numbers, and the corner
// array gives the vertex for each. Corners are not shared between polygons, vertices may be. The
// quads {0, 1, 6, 5} and {1, 2, 7, 6} give eight corners and the records 0 to 3 and 4 to 7.
CMesh* UserSession::AddMesh(CDataObject* parent, const QString& name, const std::vector<Vec4f>& vertices,
                            const std::vector<std::vector<uint32_t>>& polygons) {
  CMesh* mesh = CMesh::Create_();
  mesh->SetName(CAtom(name));
  mesh->SetParent(parent);
  std::vector<uint32_t> corners;
  std::vector<CPolygon> records;
  for (const std::vector<uint32_t>& polygon : polygons) {
    CPolygon record;
    for (uint32_t corner : polygon) {
      // The size before the push is the number of the corner about to be added; swapping these two
      // lines would make every record point one too far.
      record.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
      corners.push_back(corner);
    }
    records.push_back(record);
  }
  SetMemberValue(mesh, CMesh::__VertexArray, vertices);
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  SetMemberValue(mesh, CMesh::__PolygonArray, records);
  return mesh;
}

// Gives the shape one entry per vertex of the face, all with the same offset, so the face's
// vertices must be set before this is called. The shape is both a child of the face's blendshape
// dummy and an entry in its target array.
CBlendshape* UserSession::AddShape(CMesh* face, const QString& name, const Vec4f& offset, float maxLength) {
  CBlendshape* shape = CBlendshape::Create_();
  shape->SetName(CAtom(name));
  shape->SetParent(face->GetBlendshapesDummy());
  SetMemberValue(shape, CBlendshape::__VertexArray,
                 std::vector<Vec4f>(face->GetVertexArray().size(), offset));
  SetMemberValue(shape, CBlendshape::__MaxLength, maxLength);
  CRefArrayAccessor<CBlendshape> targets(face, CMesh::__BlendshapeTargetArray);
  // Inserting at the current count appends, so earlier targets keep their indices.
  targets.Insert(static_cast<uint32_t>(targets.Array().GetCount()), shape);
  return shape;
}

// Every vertex gets a single influence, index 0 at full weight, in both the smooth and the rigid
// weight arrays. The weight arrays are sized from the vertices, one entry each. The parent passed
// in must belong to a character, as the bind pose is built from that character.
CMesh* UserSession::AddSkinnedQuads(CDataObject* character, const QString& name,
                                    const std::vector<Vec4f>& vertices,
                                    const std::vector<std::array<uint32_t, 4>>& quads) {
  std::vector<std::vector<uint32_t>> polygons;
  for (const std::array<uint32_t, 4>& quad : quads) polygons.emplace_back(quad.begin(), quad.end());
  CMesh* mesh = AddMesh(character, name, vertices, polygons);
  mesh->SetSkinned(true);
  std::vector<CVertexWeightArray> weights(vertices.size());
  for (CVertexWeightArray& vertex : weights) vertex.WeightArray = {CVertexWeight(0, 1.f)};
  SetMemberValue(mesh, CMesh::__SkinWeightArray, weights);
  SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, weights);
  // Bound where the joints stand: drawn and picked where the vertices are.
  SetMemberValue(mesh, CMesh::__BindPose,
                 CCharacterPose::BuildPoseFromRefPoseState(CCharacter::FindCharacter(character)));
  return mesh;
}

// Finds where a control can really be hit by asking the host's own picking, row by row from the
// top left, instead of trusting its rectangle, which another control may cover. Gives (-1, -1) if
// no sampled point hits it.
QPoint UserSession::PointOn(const CRenderControl* area, const CRenderControl* control) {
  const QRectangle rect = area->GetWindowRect();
  QPoint found(-1, -1);
  // Picking is done with the host's GL context current; it is released again after the scan.
  _host->makeCurrent();
  for (int y = rect.top; y <= rect.bottom && found.x() < 0; y += 2)
    for (int x = rect.left; x <= rect.right; x += 2) {
      unsigned part = 0;
      if (_host->InterfacePick(QPoint(x, y), part) == control) {
        found = QPoint(x, y);
        break;
      }
    }
  _host->doneCurrent();
  // Well inside the control: a few pixels further along the scan.
  return found.x() < 0 ? found : found + QPoint(3, 3);
}

// Walks the scene with an explicit stack, so the last child pushed is visited first. If two
// objects share the name, the one reached first in that order is returned, not necessarily the
// first in the tree.
CObject3D* UserSession::Find(const QString& name) const {
  CScene* scene = Scene();
  if (!scene) return nullptr;
  std::vector<CDataObject*> pending{scene};
  while (!pending.empty()) {
    CDataObject* object = pending.back();
    pending.pop_back();
    // The type test comes first because it is what makes the static_cast valid; other data objects
    // with the same name are passed over.
    if (object->IsObject3D() && object->GetName() == CAtom(name)) return static_cast<CObject3D*>(object);
    for (CDataObject* child : object->GetChildren()) pending.push_back(child);
  }
  return nullptr;
}

// The change runs before this returns, so lambdas may capture the test's locals by reference.
// Going through the action manager makes it a command like the user's own, and the following
// AfterMessage and wait let the program react to it.
void UserSession::Edit(const std::function<void()>& change) {
  CActionSessionEdit::Change() = change;
  CUserActionManager::Get()->ExecuteAction(CActionSessionEdit::ActionInfo, CParamList(), nullptr);
  CUserActionManager::Get()->AfterMessage();
  CActionSessionEdit::Change() = nullptr;
  Wait(10);
}

bool UserSession::Run(const char* name) {
  // As a button or a shortcut runs it: the command fills its own parameters, with the host's
  // context current as in the host's own input handlers (a window it opens loads its pictures).
  CUserActionManager* manager = CUserActionManager::Get();
  // Takes the context only if it is not current already, so that the matching doneCurrent does not
  // release one that a caller is still using.
  const bool makeCurrent = _host && _host->context() && QOpenGLContext::currentContext() != _host->context();
  if (makeCurrent) _host->makeCurrent();
  manager->AfterMessage();
  const bool ran = manager->ExecuteActionSelf(CAtom(QString::fromLatin1(name)));
  manager->AfterMessage();
  if (makeCurrent) _host->doneCurrent();
  Wait(10);
  return ran;
}

void UserSession::Press(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers) {
  // Updated before the event is built, since Qt's button state for a press includes the button
  // just pressed.
  _held |= button;
  QMouseEvent event(QEvent::MouseButtonPress, at, _host->mapToGlobal(at), button, _held, modifiers);
  QApplication::sendEvent(_host, &event);
}

void UserSession::Release(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers) {
  // Qt's button state for a release no longer contains the released button, so it is removed
  // first. Other buttons stay held.
  _held &= ~Qt::MouseButtons(button);
  QMouseEvent event(QEvent::MouseButtonRelease, at, _host->mapToGlobal(at), button, _held, modifiers);
  QApplication::sendEvent(_host, &event);
  Wait(1);
}

// The held buttons are the caller's to give, not taken from _held, so a plain hover passes
// NoButton. Qt expects NoButton as the button that caused a move.
void UserSession::Move(QPoint to, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
  QMouseEvent event(QEvent::MouseMove, to, _host->mapToGlobal(to), Qt::NoButton, held, modifiers);
  QApplication::sendEvent(_host, &event);
}

void UserSession::Click(QPoint at, Qt::KeyboardModifiers modifiers) {
  // Brings the pointer there first, as a real mouse would, so the control under it has seen the
  // hover before the press.
  Move(at, Qt::NoButton);
  Press(Qt::LeftButton, at, modifiers);
  Release(Qt::LeftButton, at, modifiers);
}

// Sends intermediate moves instead of one jump, with the event loop running between them, so code
// that follows the pointer or waits for a drag distance sees a gradual motion.
void UserSession::Drag(Qt::MouseButton button, QPoint from, QPoint to) {
  Move(from, Qt::NoButton);
  Press(button, from);
  constexpr int steps = 10;
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing keeps rounding from adding up: a distance of 25 gives 3 at the
    // first step and exactly 25 at the tenth, so the last move lands on the release point.
    Move(from + (to - from) * i / steps, _held);
    Wait(1);
  }
  Release(button, to);
}

void UserSession::Wheel(QPoint at, int delta) {
  Move(at, Qt::NoButton);
  // The delta goes in as the angle delta, in Qt's eighths of a degree, where 120 is one notch of a
  // common wheel. The pixel delta stays empty.
  QWheelEvent wheel(QPointF(at), QPointF(_host->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(_host, &wheel);
  Wait(1);
}

// Follows Qt's sequence of press, release, double click, release: the double-click event stands in
// place of the second press.
void UserSession::DoubleClick(QPoint at) {
  Click(at);
  QMouseEvent event(QEvent::MouseButtonDblClick, at, _host->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(_host, &event);
  Release(Qt::LeftButton, at);
}

void UserSession::Type(const QString& text) {
  for (const QChar c : text) {
    // Qt's key codes for ASCII letters and digits equal the upper-case character, so 'a' gives
    // Key_A (0x41) and '7' gives Key_7 (0x37). The typed case is carried by the event's text; no
    // Shift is reported.
    const int key = c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(_host, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(_host, &release);
  }
  CUserActionManager::Get()->AfterMessage();
  Wait(10);
}

// The events carry no text, so this suits named keys and shortcuts; Type is for characters.
void UserSession::Key(int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(_host, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(_host, &release);
  CUserActionManager::Get()->AfterMessage();
  Wait(10);
}

testing::AssertionResult UserSession::DockCurveEditor() {
  Key(Qt::Key_F3);
  if (!Scene() || Scene()->GetLayoutIndex() != CScene::LayoutCurveboard)
    return testing::AssertionFailure() << "F3 did not dock the curve editor (layout "
                                       << (Scene() ? Scene()->GetLayoutIndex() : -1) << ")";
  Frame();
  // The picker is closed if it is open, so that it does not cover the views.
  if (CRenderDialog* picker = CDialogManager::Get()->FindDialog(&CPickerDialog::DialogReg))
    picker->DestroyWindow();
  return testing::AssertionSuccess();
}

void UserSession::Wait(int ms) {
  QTest::qWait(ms);
}

// The short wait lets pending events take effect first; grabFramebuffer then renders anew, so the
// picture shows the present state, not the last paint.
QImage UserSession::Frame() {
  Wait(1);
  return _host->grabFramebuffer();
}

namespace {

// A negative index means the focused view; an index past the layout's views gives null. The result
// may point into the layout's own vector, so it should not be kept across a layout change.
CPomeliaView* ViewOf(CScene* scene, int view) {
  if (!scene) return nullptr;
  if (view < 0) return scene->GetFocusedView();
  std::vector<CPomeliaView>* views = scene->GetLayoutViews(scene->GetLayoutIndex());
  return views && size_t(view) < views->size() ? &(*views)[size_t(view)] : nullptr;
}

}  // namespace

// Projects a world point to host pixels by way of clip space. The point has to be in front of the
// camera, as nothing here rejects a w of zero or below.
QPoint UserSession::OnScreen(const Vec3f& world, int viewIndex) const {
  const CPomeliaView* view = ViewOf(Scene(), viewIndex);
  if (!view || !view->m_camera) return QPoint(-1, -1);
  const CCameraBase* camera = view->m_camera;
  const glm::vec4 clip = camera->GetProjMatrix() * camera->GetViewMatrix() * glm::vec4(world, 1.f);
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  const QRectangle& r = view->m_rect;
  // Device coordinates run from -1 to 1 with y up, pixels with y down, hence the flipped y. In a
  // view 800 wide starting at x 100, a device x of 0 becomes 100 + 400 = 500.
  return QPoint(r.left + int((ndc.x + 1.f) * 0.5f * float(r.Width())),
                r.top + int((1.f - ndc.y) * 0.5f * float(r.Height())));
}

QPoint UserSession::ScreenOf(const QString& name, int view) const {
  const CObject3D* object = Find(name);
  return object ? OnScreen(Vec3f(object->GetRenderGTM()[3]), view) : QPoint(-1, -1);
}

// Takes fractions of the view's size from its top left corner: 0.5, 0.5 is the centre.
QPoint UserSession::InView(int viewIndex, float fx, float fy) const {
  const CPomeliaView* view = ViewOf(Scene(), viewIndex);
  if (!view) return QPoint(-1, -1);
  const QRectangle& r = view->m_rect;
  return QPoint(r.left + int(fx * float(r.Width())), r.top + int(fy * float(r.Height())));
}

// Returns the view's own index field, not its position in the list; the first view with that
// camera wins.
int UserSession::ViewShowing(const QString& camera) const {
  CScene* scene = Scene();
  std::vector<CPomeliaView>* views = scene ? scene->GetLayoutViews(scene->GetLayoutIndex()) : nullptr;
  if (!views) return -1;
  for (const CPomeliaView& view : *views)
    if (view.m_camera && view.m_camera->GetName() == CAtom(camera)) return int(view.m_viewIndex);
  return -1;
}

// Samples three pixels across the view's left edge at half height and accepts one light pixel,
// which tolerates an outline one pixel to either side.
bool UserSession::Outlined(const QImage& frame, int viewIndex) const {
  const CPomeliaView* view = ViewOf(Scene(), viewIndex);
  if (!view) return false;
  const QPoint edge(view->m_rect.left, (view->m_rect.top + view->m_rect.bottom) / 2);
  for (int x = edge.x() - 1; x <= edge.x() + 1; ++x) {
    // With the view at the left border, x starts at -1 and that sample is skipped.
    if (!frame.valid(x, edge.y())) continue;
    const QRgb p = frame.pixel(x, edge.y());
    if (qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) > 180) return true;
  }
  return false;
}

// Tabs are told apart by the part number that picking reports, since the tab bar is one control.
// The point returned lies up to 12 pixels into the tab.
QPoint UserSession::TabOf(unsigned index) {
  CRenderControl* tabs = _host->GetWorkspaceTabs();
  if (!tabs) return QPoint(-1, -1);
  // The picked parts of the tabs rise from left to right; the first point of each is kept.
  const QRectangle bar = tabs->GetWindowRect();
  const int y = (bar.top + bar.bottom) / 2;
  std::map<unsigned, QPoint> firstPointOfPart;
  _host->makeCurrent();
  for (int x = bar.left; x <= bar.right; x += 4) {
    unsigned part = 0;
    // emplace leaves an existing entry alone, which is what keeps the leftmost point of a part.
    if (_host->InterfacePick(QPoint(x, y), part) == tabs) firstPointOfPart.emplace(part, QPoint(x + 12, y));
  }
  _host->doneCurrent();
  if (index >= firstPointOfPart.size()) return QPoint(-1, -1);
  // The index counts the parts found, in rising order, and is not itself a part number: with parts
  // 3 and 5 found, index 1 means part 5.
  return std::next(firstPointOfPart.begin(), index)->second;
}

int UserSession::FocusedView() const {
  const CPomeliaView* view = ViewOf(Scene(), -1);
  return view ? int(view->m_viewIndex) : -1;
}

// Searches a square of side 2 * radius + 1 and allows each channel to be off by 3, so small
// rendering differences still match: a red of 7 accepts 4 to 10.
bool UserSession::ColourNear(const QImage& frame, QPoint at, QRgb colour, int radius) {
  for (int y = at.y() - radius; y <= at.y() + radius; ++y)
    for (int x = at.x() - radius; x <= at.x() + radius; ++x) {
      if (!frame.valid(x, y)) continue;
      const QRgb p = frame.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) <= 3 && std::abs(qGreen(p) - qGreen(colour)) <= 3 &&
          std::abs(qBlue(p) - qBlue(colour)) <= 3)
        return true;
    }
  return false;
}

std::string UserSession::Selected() const {
  QStringList names;
  CScene* scene = Scene();
  if (!scene) return std::string();
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  std::vector<std::pair<uint32_t, QString>> ordered;
  for (CSelection* selection : selections)
    if (selection && selection->GetParent())
      ordered.emplace_back(selection->GetSelectionIndex(), selection->GetParent()->GetName().GetName());
  // Pairs sort by selection index first, so the names come out in selection order, whatever order
  // the manager listed them in.
  std::sort(ordered.begin(), ordered.end());
  for (const auto& entry : ordered) names << entry.second;
  return names.join(QStringLiteral(", ")).toStdString();
}

std::string UserSession::PropertiesShownName() const {
  CRenderDialog* window = PropertiesWindow();
  if (!window) return std::string();
  std::vector<CRenderEdit*> edits;
  // The cast holds because the window was looked up by this dialog class's registration.
  CollectEdits(static_cast<CPropertiesDialog*>(window)->GetContent(), edits);
  return edits.empty() ? std::string() : edits.front()->GetText().toStdString();
}

QRectangle UserSession::PropertiesRect() const {
  CRenderDialog* window = PropertiesWindow();
  return window ? window->GetWindowRect() : QRectangle();
}

Mat4f UserSession::ViewMatrix(int viewIndex) const {
  const CPomeliaView* view = ViewOf(Scene(), viewIndex);
  // The zero matrix marks a missing view or camera; a real view matrix has a 1 in its last
  // element.
  return view && view->m_camera ? view->m_camera->GetViewMatrix() : Mat4f(0.f);
}
