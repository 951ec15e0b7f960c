/*
 * Exercises the commands that store a camera as a mesh's blendshape point of view, switch the
 * spinner to its sight mode and create blendshape faces. The fixture builds a small rig; the tests
 * then select face controllers, or hand over meshes directly, run a command through the action
 * manager and read the result back from the mesh. Each run is followed by AfterMessage before any
 * result is read. A stored distance of 40 serves as the sign that a mesh was set, because the
 * reset helper writes 0.
 */
#include "mesh/BlendshapePointOfViewActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListString.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFace.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "mesh/Mesh.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "render/Img.h"
#include "render/Texture.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

namespace {

// Compares element by element, column first as glm indexes. The tolerance is absolute: floats near
// 40, the largest offset used here, lie about 4e-6 apart, so 1e-3 leaves ample room for the
// rounding of composed and inverted matrices.
void ExpectMatrixNear(const Mat4f& actual, const Mat4f& expected) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(actual[c][r], expected[c][r], 1e-3f) << "column " << c << " row " << r;
}

// A character "Hero" with a neck and a head joint, a face mesh "Face" skinned wholly to the head
// (so the head is its anchor), a second mesh "Teeth" with no skin, and one blendshape face
// controller per mesh. The scene is the current document's; its first camera is placed away from
// the origin.
class BlendshapePointOfViewTest : public meshtest::MeshFixture {
 protected:
  void SetUp() override {
    MeshFixture::SetUp();
    _character = NewCharacter("Hero");
    _neck = Joint("Neck", _character, Vec3f(0.f, 10.f, 0.f));
    _head = Joint("Head", _neck, Vec3f(0.f, 2.f, 0.f));
    _face = NewMesh("Face", 3, {{0, 1, 2}}, _character);
    _face->SetSkinned(true);
    std::vector<CVertexWeightArray> weights(3);
    uint32_t headIndex = 0;
    // The index is looked up rather than assumed, since an influence names its joint by position
    // in the character's joint array. With weight 1 on this joint for all three vertices, no other
    // joint can compete as the anchor.
    ASSERT_TRUE(_character->GetJointIndex(_head, headIndex));
    for (CVertexWeightArray& vertex : weights) vertex.WeightArray = {CVertexWeight(headIndex, 1.f)};
    SetMemberValue(_face, CMesh::__SkinWeightArray, weights);
    SetMemberValue(_face, CMesh::__RigidSkinWeightArray, weights);
    _teeth = NewMesh("Teeth", 3, {{0, 1, 2}}, _character);
    _faceController = Controller("Brow", _face);
    _teethController = Controller("Jaw", _teeth);
    // The drawn transforms are set by hand and must agree with the local offsets above: the neck
    // at height 10, the head 2 above it at height 12. The meshes are drawn at the identity.
    _neck->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 10.f, 0.f)));
    _head->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 12.f, 0.f)));
    _face->SetRenderGTM(Mat4f(1.f));
    _teeth->SetRenderGTM(Mat4f(1.f));
    // The camera is taken from the scene's list only after the layouts exist, and the list is
    // checked first so that GetAt(0) has an element to return.
    _scene->CreateLayouts();
    ASSERT_GT(_scene->GetCameraList().GetCount(), 0u);
    _camera = _scene->GetCameraList().GetAt(0);
    // Seen from the head at (0, 12, 0), this camera lies at (3, 0, 40), the offset the first test
    // expects to be stored.
    _cameraMatrix = glm::translate(Mat4f(1.f), Vec3f(3.f, 12.f, 40.f));
    _camera->SetLTM(_cameraMatrix);
    // The straight line from camera to head is about 40.11 long (the root of 9 + 1600), so a
    // stored distance of exactly 40 tells the target distance from that length.
    _camera->SetTargetDistance(40.f);
    Finalize("Rig");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
  }
  void TearDown() override {
    // The picture is a static member and outlives the fixture, so it is emptied here; otherwise
    // the one set by the face test would remain for whichever test runs next. Both managers are
    // released before the base fixture tears down.
    CActionCreateBlendshapeFace::_image.SetData(0, 0, nullptr, 0, nullptr);
    CUserActionManager::Release();
    CDialogManager::Release();
    MeshFixture::TearDown();
  }

  // A null mesh leaves the controller's mesh member as constructed, which is how the tests get a
  // controller that drives nothing. The controller hangs under the character even when its mesh
  // does not.
  CBlendshapeFaceController* Controller(const char* name, CMesh* mesh) {
    auto* controller = Make<CBlendshapeFaceController>(name, _character);
    if (mesh) SetMemberValue(controller, CBlendshapeController::__Mesh, static_cast<CObject3D*>(mesh));
    return controller;
  }
  // Deselects only what an earlier call of this helper selected, as remembered in _selected; a
  // selection made by other means would stay. Objects are selected in the order given, and the log
  // test relies on that order to find Teeth before Face.
  void SelectOnly(std::initializer_list<CDataObject*> objects) {
    for (CDataObject* object : _selected) CSelection::DeselectObject(object);
    _selected.assign(objects.begin(), objects.end());
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  // Runs a registered command as its shortcut runs it; false when it is not offered.
  static bool RunSelf(const char* name) {
    CUserActionManager* manager = CUserActionManager::Get();
    const bool ran = manager->ExecuteActionSelf(CAtom(QString::fromLatin1(name)));
    // Called even when the command was not offered, so both outcomes leave the manager in the same
    // state for the next run.
    manager->AfterMessage();
    return ran;
  }
  // Replays one logged line as the log player does.
  static void Replay(const QString& line) {
    // The first token is the command's name and the rest are its parameters. The assertions return
    // from this helper only, not from the test that called it. ExecuteAction must report true for
    // refused lines too, so its result does not tell whether a mesh changed; the callers check
    // that themselves.
    std::vector<QString> tokens = CParamListString::SplitLine(line);
    ASSERT_FALSE(tokens.empty());
    const CAtom name(tokens.front());
    tokens.erase(tokens.begin());
    CUserActionManager* manager = CUserActionManager::Get();
    ASSERT_TRUE(manager->ExecuteAction(name, CParamListString(tokens), nullptr));
    manager->AfterMessage();
  }
  // Writes the identity and 0, the same values the first test finds after its undo, so that a
  // distance of 40 read afterwards can only come from a command run since.
  static void ResetPointOfView(CMesh* mesh) {
    SetMemberValue(mesh, CMesh::__BlendshapeCameraPositionFromAnchor, Mat4f(1.f));
    SetMemberValue(mesh, CMesh::__BlendshapeCameraDistanceFromAnchor, 0.f);
    Finalize("Reset");
  }

  CCharacter* _character = nullptr;
  CJoint* _neck = nullptr;
  CJoint* _head = nullptr;
  CMesh* _face = nullptr;
  CMesh* _teeth = nullptr;
  CBlendshapeFaceController* _faceController = nullptr;
  CBlendshapeFaceController* _teethController = nullptr;
  CCameraBase* _camera = nullptr;
  Mat4f _cameraMatrix{1.f};
  std::vector<CDataObject*> _selected;
};

TEST_F(BlendshapePointOfViewTest, ThePointOfViewFollowsTheAnchorThroughPosing) {
  // Checked first because every expected matrix below is relative to the head; with another anchor
  // the later failures would be hard to read.
  ASSERT_EQ(_face->GetBlendshapeCameraAnchor(), _head);
  SelectOnly({_faceController});
  ASSERT_TRUE(RunSelf("SetBlendShapesPointOfView"));
  // Stored relative to the head: the camera seen from the head, 3 right, level, 40 in front.
  ExpectMatrixNear(_face->GetBlendshapeCameraPositionFromAnchor(),
                   glm::translate(Mat4f(1.f), Vec3f(3.f, 0.f, 40.f)));
  EXPECT_FLOAT_EQ(_face->GetBlendshapeCameraDistanceFromAnchor(), 40.f);

  // Posing moves and turns the head; the point of view goes with it.
  const struct {
    const char* pose;
    Mat4f head;
  } poses[] = {
      {"as set", glm::translate(Mat4f(1.f), Vec3f(0.f, 12.f, 0.f))},
      {"moved", glm::translate(Mat4f(1.f), Vec3f(5.f, 9.f, -2.f))},
      {"turned", glm::translate(Mat4f(1.f), Vec3f(0.f, 12.f, 0.f)) *
                     glm::rotate(Mat4f(1.f), glm::radians(90.f), Vec3f(0.f, 1.f, 0.f))},
  };
  // The stored offset is applied in the head's own axes. Moved to (5, 9, -2), the head puts the
  // view at (8, 9, 38); turned by 90 degrees about y, the offset (3, 0, 40) becomes (40, 0, -3),
  // which puts the view at (40, 12, -3).
  for (const auto& p : poses) {
    SCOPED_TRACE(p.pose);
    _head->SetRenderGTM(p.head);
    ExpectMatrixNear(_face->GetBlendShapesPointOfView(),
                     p.head * glm::translate(Mat4f(1.f), Vec3f(3.f, 0.f, 40.f)));
  }
  // The camera itself stays where it was: the point of view is the mesh's.
  _head->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 12.f, 0.f)));
  ExpectMatrixNear(_face->GetBlendShapesPointOfView(), _cameraMatrix);

  // One undo step takes the point of view back.
  Undo(_face);
  ExpectMatrixNear(_face->GetBlendshapeCameraPositionFromAnchor(), Mat4f(1.f));
  EXPECT_FLOAT_EQ(_face->GetBlendshapeCameraDistanceFromAnchor(), 0.f);
}

// The offer depends on a face controller being selected, not on that controller having a mesh; the
// meshes to change are then taken from the controllers. Selecting a mesh itself is not enough.
TEST_F(BlendshapePointOfViewTest, TheCommandIsOfferedForSelectedControllersAndTakesTheirMeshes) {
  CBlendshapeFaceController* meshless = Controller("Cheek", nullptr);
  CBlendshapeFaceController* sharing = Controller("Lid", _face);
  Finalize("Controllers");
  struct Case {
    const char* what;
    std::initializer_list<CDataObject*> selection;
    bool offered;
    bool faceSet;
    bool teethSet;
  } const cases[] = {
      {"nothing selected", {}, false, false, false},
      {"a joint", {_head}, false, false, false},
      {"a mesh alone", {_face}, false, false, false},
      {"the face controller", {_faceController}, true, true, false},
      {"both controllers", {_teethController, _faceController}, true, true, true},
      {"two controllers of one mesh", {_faceController, sharing}, true, true, false},
      // A controller without a mesh is offered the command but hands it nothing to set.
      {"a controller without a mesh", {meshless}, true, false, false},
      {"one without and one with a mesh", {meshless, _teethController}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both meshes are reset before each case, or a point of view set by the previous one would
    // count as this one's result.
    ResetPointOfView(_face);
    ResetPointOfView(_teeth);
    SelectOnly(c.selection);
    EXPECT_EQ(CActionSetBlendShapesPointOfView::CanSelfExec(), c.offered);
    EXPECT_EQ(CActionDisplayBlendShapesSight::CanSelfExec(), c.offered);
    if (c.offered) {
      ASSERT_TRUE(RunSelf("SetBlendShapesPointOfView"));
      // A controller without a mesh must leave no trace in the mesh list, so the logged line may
      // not hold a null entry.
      const QString line = CUserActionManager::Get()->GetLogLines().back();
      EXPECT_FALSE(line.contains(QLatin1String("Null"))) << line.toStdString();
    }
    // Comparing for equality in both directions also catches a command that sets a mesh the
    // selection did not lead to. The exact comparison works because 40 is handed through without
    // arithmetic.
    EXPECT_EQ(_face->GetBlendshapeCameraDistanceFromAnchor() == 40.f, c.faceSet);
    EXPECT_EQ(_teeth->GetBlendshapeCameraDistanceFromAnchor() == 40.f, c.teethSet);
  }
}

TEST_F(BlendshapePointOfViewTest, ANullMeshHandedToTheCommandIsSkipped) {
  // Nulls stand on both sides of the valid mesh, so a command that stopped at the first one would
  // leave Teeth unset. The list is passed by pointer and stays alive past AfterMessage.
  std::vector<CMesh*> meshes = {nullptr, _teeth, nullptr};
  CUserActionManager::Get()->ExecuteAction(CActionSetBlendShapesPointOfView::ActionInfo,
                                           CParamList(2, new CParameterDirect<std::vector<CMesh*>*>(&meshes),
                                                      new CParameterDirect<CCameraBase*>(_camera)),
                                           nullptr);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_FLOAT_EQ(_teeth->GetBlendshapeCameraDistanceFromAnchor(), 40.f);
  // Teeth has no skin and is drawn at the identity, yet its point of view must still come out as
  // the camera's matrix.
  ExpectMatrixNear(_teeth->GetBlendShapesPointOfView(), _cameraMatrix);
}

TEST_F(BlendshapePointOfViewTest, TheLogNamesMeshesByPathAndReplaysOnlyWhatStillResolves) {
  SelectOnly({_teethController, _faceController});
  ASSERT_TRUE(RunSelf("SetBlendShapesPointOfView"));
  const QString line = CUserActionManager::Get()->GetLogLines().back();
  // These checks fix the layout of the line: the command's name, then the braced mesh paths in
  // selection order. The replacements below depend on it.
  EXPECT_TRUE(line.startsWith(QLatin1String("SetBlendShapesPointOfView {\""))) << line.toStdString();
  EXPECT_TRUE(line.contains(QLatin1String("Hero/Teeth\", \""))) << line.toStdString();
  EXPECT_TRUE(line.contains(QLatin1String("Hero/Face\"}"))) << line.toStdString();
  EXPECT_FALSE(line.contains(QLatin1String("0x"))) << "no address in the log: " << line.toStdString();

  // Each variant edits a copy, as replace changes the string it is called on. A replacement that
  // found no match would leave the line intact; it would then be applied and fail its case, so a
  // change in the log format cannot pass unnoticed. The camera is the last parameter, reached as
  // the text after the last space.
  struct Case {
    const char* what;
    QString line;
    bool applied;
  } const cases[] = {
      {"the logged line", line, true},
      {"a mesh renamed since", QString(line).replace(QLatin1String("Hero/Face"), QLatin1String("Hero/Gone")),
       false},
      {"a path naming a joint",
       QString(line).replace(QLatin1String("Hero/Face\""), QLatin1String("Hero/Neck\"")), false},
      {"an address instead of a path",
       QString(line).replace(QLatin1String("\"Scene/Hero/Face\""), QLatin1String("0x1234")), false},
      {"a camera that no longer exists",
       QString(line).replace(line.section(' ', -1), QLatin1String("\"Nowhere\"")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPointOfView(_face);
    ResetPointOfView(_teeth);
    Replay(c.line);
    // A refused line changes neither mesh, not even the one that still resolves.
    EXPECT_EQ(_face->GetBlendshapeCameraDistanceFromAnchor() == 40.f, c.applied) << c.line.toStdString();
    EXPECT_EQ(_teeth->GetBlendshapeCameraDistanceFromAnchor() == 40.f, c.applied);
  }
}

TEST_F(BlendshapePointOfViewTest, TheSightCommandSwitchesTheSpinnerToTheSightMode) {
  CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
  ASSERT_NE(spinner, nullptr);
  // Starts from another mode, so that the 6 read at the end must come from the command.
  SetMemberValue(spinner, CSpinnerPreferences::__Mode, int32_t(0));
  Finalize("Mode");
  SelectOnly({_faceController});
  ASSERT_TRUE(RunSelf("DisplayBlendShapesSight"));
  EXPECT_EQ(spinner->GetMode(), 6);
}

TEST_F(BlendshapePointOfViewTest, FacesAreOfferedFromAPointOfViewAndNamedUniquely) {
  SelectOnly({_faceController});
  // The controller and its mesh are already in place here; only the stored distance, still 0,
  // holds the offer back.
  EXPECT_FALSE(CActionCreateBlendshapeFace::CanSelfExec()) << "no point of view yet";
  ASSERT_TRUE(RunSelf("SetBlendShapesPointOfView"));
  EXPECT_TRUE(CActionCreateBlendshapeFace::CanSelfExec());
  // The distance limit itself qualifies.
  for (float distance : {1e-5f, -1e-5f}) {
    SetMemberValue(_face, CMesh::__BlendshapeCameraDistanceFromAnchor, distance);
    Finalize("Distance");
    EXPECT_TRUE(CActionCreateBlendshapeFace::CanSelfExec()) << distance;
  }
  SetMemberValue(_face, CMesh::__BlendshapeCameraDistanceFromAnchor, 40.f);
  Finalize("Distance");

  // A small picture stands for the one the point of view renders, read back from a view: rows
  // bottom-up, the bottom row red, the others blue.
  std::vector<uint8_t> pixels;
  // Four bytes per pixel, red, green, blue and opaque alpha, with row 0 of the buffer being the
  // bottom of the picture.
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 4; ++x)
      pixels.insert(pixels.end(), {uint8_t(row ? 0 : 255), 0, uint8_t(row ? 255 : 0), 255});
  CActionCreateBlendshapeFace::_image.SetData(4, 4, pixels.data(), 0, nullptr);
  std::vector<CBlendshapeFace*> made;
  // Three faces of one mesh force two name clashes. The count is asserted in each pass before
  // GetAt(i), which keeps that index in range.
  for (int i = 0; i < 3; ++i) {
    CUserActionManager::Get()->ExecuteAction(CActionCreateBlendshapeFace::ActionInfo,
                                             CParamList(1, new CParameterDirect<CMesh*>(_face)), nullptr);
    CUserActionManager::Get()->AfterMessage();
    ASSERT_EQ(_face->GetBlendshapeFaces().GetCount(), static_cast<size_t>(i + 1));
    made.push_back(_face->GetBlendshapeFaces().GetAt(static_cast<size_t>(i)));
  }
  // The first face keeps the bare name; numbering starts at _02 with the second.
  const char* names[] = {"Blendshape Face", "Blendshape Face_02", "Blendshape Face_03"};
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(made[i]->GetName().GetName(), QLatin1String(names[i]));
    EXPECT_EQ(made[i]->GetParent(), _face->GetBlendshapeFacesDummy());
    const auto* thumbnail = dynamic_cast<const CTexture*>(made[i]->GetFirstChild());
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetName().GetName(), QLatin1String("Thumbnail"));
    // The picture is kept upright as raw square RGBA pixels of the thumbnail's side, top row first.
    EXPECT_EQ(made[i]->GetTextureObject(), thumbnail);
    const std::vector<unsigned char>& pixels = thumbnail->GetData();
    // 65536 bytes, four for each pixel of a 128 by 128 square, which also shows that the 4 by 4
    // picture was enlarged.
    ASSERT_EQ(pixels.size(), size_t(128 * 128 * 4));
    const auto pixel = [&pixels](int x, int y) {
      // Pixel (40, 127), for example, starts at byte (127 * 128 + 40) * 4 = 65184.
      const size_t at = (size_t(y) * 128 + size_t(x)) * 4;
      return std::vector<int>{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    };
    // Red was the first row of the source buffer and is now the last, so the rows were flipped.
    // Four rows spread over 128 take about 32 each, which keeps both sampled pixels far from the
    // border between red and blue, where scaling could mix them.
    EXPECT_EQ(pixel(40, 127), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(40, 0), (std::vector<int>{0, 0, 255, 255}));
    // One stored key per face controller of the character, in the order of its controllers,
    // whichever mesh the controller drives.
    const auto& controllers = made[i]->GetBlendshapeFaceControllerArray();
    // The face was made for the mesh of the first controller alone, but both controllers of the
    // character are expected, Brow before Jaw as they were created.
    ASSERT_EQ(controllers.GetCount(), 2u);
    EXPECT_EQ(controllers.GetAt(0), _faceController);
    EXPECT_EQ(controllers.GetAt(1), _teethController);
    EXPECT_EQ(made[i]->GetKeyList().size(), 2u);
  }
  // Each face is one undo step.
  Undo(_face);
  EXPECT_EQ(_face->GetBlendshapeFaces().GetCount(), 2u);

  // A mesh outside any character offers no face.
  CMesh* rock = NewMesh("Rock", 3, {{0, 1, 2}});
  // The distance qualifies and the selected controller sits under the character, so the refusal
  // can only come from the mesh having no character of its own.
  SetMemberValue(rock, CMesh::__BlendshapeCameraDistanceFromAnchor, 40.f);
  SelectOnly({Controller("Pebble", rock)});
  EXPECT_FALSE(CActionCreateBlendshapeFace::CanSelfExec());
}

}  // namespace
