// Mirrored face controllers: the other side's controller rebuilt with mirrored channels and shapes,
// the availability by sides, and pick areas mirrored through a temporary skin that leaves no trace.
#include "app/actions/ParamList.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "faces/MirrorFaceController.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "scene/Scene.h"
#include "skinning/tests/WeightTestSupport.h"

#include <gtest/gtest.h>

namespace {

using weighttest::Weights;

// Runs the mirror command on a small skinned grid and checks what it builds, when it is available
// and what it must leave untouched. The fixture lays a strip of four quads across the symmetry
// plane x = 0, so a polygon's mirror partner can be worked out by hand. Tests create shapes and
// controllers through the helpers, whose name suffixes decide the sides, then select controllers
// and run the command through Mirror, or call CreateGetSymmetrical directly with the match built
// by Match. Results are looked up again by name, because mirroring creates new controllers and
// replaces an earlier one.
class MirrorFaceControllerTest : public weighttest::FigureFixture {
 protected:
  void SetUp() override {
    FigureFixture::SetUp();
    // Columns x = -2 .. 2, rows y = 0 and 1; quad q spans x from q - 2 to q - 1.
    std::vector<Weights> weights(10, Weights{{"Hips", 1.f}});
    // One vertex shares its weight between two joints while the others hang on Hips alone, so the
    // skin comparison also covers a blended vertex.
    weights[4] = {{"Arm_L", 0.25f}, {"Hand_L", 0.75f}};
    _mesh = SkinnedMesh("Head", GridPositions(4, 1, -2.f, 0.f), GridQuads(4, 1), weights);
  }
  // The shape is parented under the mesh's own shapes node, and its name matters: a side suffix
  // such as _L is what lets mirroring find a counterpart.
  CBlendshape* Shape(const char* name) {
    CBlendshape* shape = Make<CBlendshape>(name, _mesh->GetBlendshapesDummy());
    Finalize("Shape");
    return shape;
  }
  // The faces are added in the order given, and click picks the mouse button whose pick area they
  // join. A face can have one owner per button, so overlapping areas need different click values.
  CBlendshapeFaceController* Face(const char* name, unsigned click, const std::vector<uint32_t>& faces) {
    CBlendshapeFaceController* controller =
        CBlendshapeFn::AddBlendshapeFaceController(_character, QString::fromUtf8(name), _mesh, true, click);
    for (uint32_t face : faces) controller->AddInteractiveFace(face);
    Finalize("Face controller");
    return controller;
  }
  // Controllers left selected by an earlier call are deselected first, so that a table of cases
  // can call this repeatedly without one case leaking into the next.
  static void Select(const std::vector<CDataObject*>& objects) {
    CSelectionManager::Get(CurrentSceneOf(objects))->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  // Climbs the parents of the first object until a scene is met. An empty list, or an object
  // outside a scene, gives null.
  static CScene* CurrentSceneOf(const std::vector<CDataObject*>& objects) {
    for (CDataObject* o = objects.empty() ? nullptr : objects[0]; o; o = o->GetParent())
      if (o->IsKindOf(CScene::ClassReg())) return static_cast<CScene*>(o);
    return nullptr;
  }
  // Returns the first controller of kind T with exactly this name, or null. The kind is part of
  // the lookup, so asking for a derived type also checks what sort of controller was made.
  template <class T = CBlendshapeController>
  T* Controller(const char* name) const {
    std::vector<T*> controllers;
    _character->GetChildrenOfKindRec(controllers);
    for (T* controller : controllers)
      if (controller->GetName().GetName() == QString::fromUtf8(name)) return controller;
    return nullptr;
  }
  // Built from the default name lists, so the direct calls to CreateGetSymmetrical depend on no
  // other naming rules.
  static CMirrorMatch Match() {
    return CMirrorPreferences::BuildMirrorMatch(
        CMirrorPreferences::DefaultSuffixList, CMirrorPreferences::DefaultPrefixList,
        CMirrorPreferences::DefaultPatternList, CMirrorPreferences::DefaultPatternList2,
        CMirrorPreferences::DefaultPrefixListUpDown);
  }
  // The command takes no parameters and works on the selection. An empty list leaves the current
  // selection as it is.
  void Mirror(const std::vector<CDataObject*>& controllers) {
    if (!controllers.empty()) Select(controllers);
    Run(CActionMirrorFaceController::ActionInfo, CParamList());
  }
  // Names are kept in array order, so a comparison notices a reordered skeleton as well as a joint
  // left behind.
  std::vector<std::string> JointNames() const {
    std::vector<std::string> names;
    const CReferenceArray<CJoint>& joints = _character->GetJointArray();
    for (uint32_t j = 0; j < joints.GetCount(); ++j)
      names.push_back(joints[j]->GetName().GetName().toStdString());
    return names;
  }

  CMesh* _mesh = nullptr;
};

TEST(PickAreaCentre, IsTheMeanOfThePositionsWithWOne) {
  EXPECT_EQ(PickAreaCentre({{1.f, 0.f, 0.f, 1.f}, {3.f, 2.f, 0.f, 1.f}, {2.f, 1.f, 3.f, 1.f}}),
            Vec4f(2.f, 1.f, 1.f, 1.f));
  EXPECT_EQ(PickAreaCentre({{4.f, -2.f, 6.f, 1.f}}), Vec4f(4.f, -2.f, 6.f, 1.f));
  // With no positions there is nothing to divide by, and the result is the origin, still with w
  // one.
  EXPECT_EQ(PickAreaCentre({}), Vec4f(0.f, 0.f, 0.f, 1.f));
}

TEST_F(MirrorFaceControllerTest, SmileLeftGivesSmileRightWithMirroredChannelsAndShapes) {
  CBlendshape* upL = Shape("SmileUp_L");
  CBlendshape* upR = Shape("SmileUp_R");
  CBlendshape* down = Shape("SmileDown");
  CBlendshape* leftL = Shape("SmileLeft_L");
  CBlendshape* rightL = Shape("SmileRight_L");
  CBlendshape* rightR = Shape("SmileRight_R");
  // Passing false leaves the controller without channels. The loop below adds exactly four, which
  // the index 3 used for the in-between relies on.
  CBlendshapeFaceController* smile =
      CBlendshapeFn::AddBlendshapeFaceController(_character, "Smile_L", _mesh, false, 2);
  const struct {
    uint32_t direction;
    float position;
    CBlendshape* shape;
  } channels[] = {{0, 1.f, upL}, {1, -1.f, down}, {2, -1.f, leftL}, {3, 1.f, rightL}};
  for (const auto& c : channels) {
    CBlendshapeChannel* channel =
        CBlendshapeFn::AddBlendshapeChannel(smile, c.direction, true, c.position, c.shape);
    CRefArrayAccessor<CBlendshapeChannel> accessor(smile, CBlendshapeController::__BlendshapeChannelArray);
    // Inserting at the current count appends, so the channels keep the order of the table.
    accessor.Insert(static_cast<uint32_t>(accessor.Array().GetCount()), channel);
  }
  // An in-between on the right channel, mirrored with it.
  CBlendshapeFn::AddBlendshapeInfoBlendshape(smile->GetBlendshapeChannelArray()[3], 0.5f, nullptr);
  SetMemberValue(smile, CBlendshapeController::__IsUp, false);
  // The earlier mirror uses button 1 and the source button 2, so the button tells which of the two
  // controllers a lookup by name has found.
  Face("Smile_R", 1, {});
  // Ending the set-up step here keeps it apart from the mirroring, so the single undo further down
  // takes back the mirroring alone.
  Finalize("Smile");

  Mirror({smile});
  auto* mirror = Controller<CBlendshapeFaceController>("Smile_R");
  ASSERT_NE(mirror, nullptr);
  EXPECT_EQ(mirror->GetClick(), 2u) << "an earlier mirror is replaced";
  std::vector<CBlendshapeController*> all;
  _character->GetChildrenOfKindRec(all);
  EXPECT_EQ(all.size(), 2u);
  EXPECT_EQ(mirror->GetMesh().Get(), _mesh);
  EXPECT_FALSE(mirror->IsUp());
  EXPECT_TRUE(mirror->IsSelected());
  EXPECT_FALSE(smile->IsSelected());
  struct Placement {
    uint32_t direction;
    float position;
    // Rows follow the source's channel order. Directions 2 and 3 change places and their positions
    // change sign, while 0 and 1 keep both: the in-between at 0.5 on direction 3 becomes -0.5 on
    // direction 2, and its empty shape stays empty.
    CBlendshape* shape;
  } const expected[] = {
      {0, 1.f, upR},      // swapped to its right counterpart
      {1, -1.f, down},    // a shape without side stays
      {3, 1.f, leftL},    // no SmileLeft_R: the left shape stays
      {2, -1.f, rightR},  // swapped
      {2, -0.5f, nullptr},
  };
  const CReferenceArray<CBlendshapeChannel>& mirrored = mirror->GetBlendshapeChannelArray();
  ASSERT_EQ(mirrored.GetCount(), 4u);
  // Counts placements across the channels, not within one, to walk the flat expected table.
  size_t next = 0;
  for (uint32_t c = 0; c < mirrored.GetCount(); ++c) {
    const CReferenceArray<CBlendshapeInfoBlendshape>& infos = mirrored[c]->GetBlendshapeInfoArray();
    for (uint32_t i = 0; i < infos.GetCount(); ++i, ++next) {
      SCOPED_TRACE(next);
      // Stops before reading past the table if there are more placements than expected; the check
      // after the loops catches too few.
      ASSERT_LT(next, std::size(expected));
      EXPECT_EQ(mirrored[c]->GetDirection(), expected[next].direction);
      EXPECT_FLOAT_EQ(infos[i]->GetPosition(), expected[next].position);
      EXPECT_EQ(infos[i]->GetBlendshape().Get(), expected[next].shape);
    }
  }
  EXPECT_EQ(next, std::size(expected));

  Undo(_scene);
  auto* earlier = Controller<CBlendshapeFaceController>("Smile_R");
  ASSERT_NE(earlier, nullptr);
  EXPECT_EQ(earlier->GetClick(), 1u) << "one undo step brings the earlier mirror back";
}

TEST_F(MirrorFaceControllerTest, ASimpleControllerIsMirroredAsASimpleOne) {
  CBlendshape* left = Shape("Blink_L");
  CBlendshape* right = Shape("Blink_R");
  CBlendshapeSimpleController* blink =
      CBlendshapeFn::AddBlendshapeSimpleController(_character, "Blink_L", _mesh, true, left);
  Finalize("Blink");
  Mirror({blink});
  // The lookup asks for the simple kind, so a mirror of another kind under this name would not be
  // found.
  auto* mirror = Controller<CBlendshapeSimpleController>("Blink_R");
  ASSERT_NE(mirror, nullptr);
  ASSERT_EQ(mirror->GetBlendshapeChannelArray().GetCount(), 1u);
  const CBlendshapeChannel* channel = mirror->GetBlendshapeChannelArray()[0];
  // The only channel has direction 0, which has no left or right, so direction and position stay
  // and just the shape is swapped.
  EXPECT_EQ(channel->GetDirection(), 0u);
  ASSERT_EQ(channel->GetBlendshapeInfoArray().GetCount(), 1u);
  EXPECT_EQ(channel->GetBlendshapeInfoArray()[0]->GetBlendshape().Get(), right);
  EXPECT_FLOAT_EQ(channel->GetBlendshapeInfoArray()[0]->GetPosition(), 1.f);
}

// The pick areas are empty, so the names alone decide the sides. Controllers without a side
// neither block the command nor suffice for it, and an existing counterpart, as Smile_L is for
// Smile_R, does not matter.
TEST_F(MirrorFaceControllerTest, TheCommandNeedsOneSideAmongTheSelectedControllers) {
  CBlendshapeFaceController* smileL = Face("Smile_L", 0, {});
  CBlendshapeFaceController* smileR = Face("Smile_R", 0, {});
  CBlendshapeFaceController* frownR = Face("Frown_R", 0, {});
  CBlendshapeFaceController* mouth = Face("Mouth", 0, {});
  struct Case {
    const char* what;
    std::vector<CDataObject*> selection;
    bool available;
  } const cases[] = {
      {"one left", {smileL}, true},
      {"two rights", {smileR, frownR}, true},
      {"left and right", {smileL, frownR}, false},
      {"a left and a centre", {mouth, smileL}, true},
      {"a centre alone", {mouth}, false},
      {"a mesh", {_mesh}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.selection);
    EXPECT_EQ(CActionMirrorFaceController::CanSelfExec(), c.available);
  }
}

TEST_F(MirrorFaceControllerTest, ThePickAreaIsMirroredAndTakenFromItsOwnerLeavingSkinAndSkeletonAsTheyWere) {
  // Quads 2 and 3 cover x from 0 to 2. Their reflections cover -2 to 0, which are quads 0 and 1,
  // owned here by Cheek on the same button and by Jaw on another.
  CBlendshapeFaceController* smile = Face("Smile_L", 2, {2, 3});
  CBlendshapeFaceController* cheek = Face("Cheek", 2, {0});
  CBlendshapeFaceController* jaw = Face("Jaw", 0, {1});
  const std::vector<std::string> joints = JointNames();
  // Both weight sets are copied before the command runs, since the temporary skin must be undone
  // in each of them.
  std::vector<Weights> smooth, rigid;
  for (uint32_t v = 0; v < 10; ++v) {
    smooth.push_back(SmoothOf(_mesh, v));
    rigid.push_back(RigidOf(_mesh, v));
  }

  Mirror({smile});
  auto* mirror = Controller<CBlendshapeFaceController>("Smile_R");
  ASSERT_NE(mirror, nullptr);
  EXPECT_EQ(mirror->GetInteractiveFaces(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(smile->GetInteractiveFaces(), (std::vector<uint32_t>{2, 3}));
  EXPECT_TRUE(cheek->GetInteractiveFaces().empty()) << "the same button's owner gives the polygon up";
  EXPECT_EQ(jaw->GetInteractiveFaces(), std::vector<uint32_t>{1}) << "another button's owner keeps it";
  // The mesh's array for this button holds an owner per polygon; equal entries mean both quads now
  // belong to one controller.
  EXPECT_EQ(_mesh->GetInteractiveFaces(CMesh::__BlendshapeInteractiveFacesArrayRightClick)[0],
            _mesh->GetInteractiveFaces(CMesh::__BlendshapeInteractiveFacesArrayRightClick)[1]);

  EXPECT_EQ(JointNames(), joints) << "the temporary joints are gone";
  // The sizes are asserted first because the loop reads every vertex by index.
  ASSERT_EQ(_mesh->GetSkinWeightArray().size(), 10u);
  ASSERT_EQ(_mesh->GetRigidSkinWeightArray().size(), 10u);
  for (uint32_t v = 0; v < 10; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(SmoothOf(_mesh, v), smooth[v]);
    EXPECT_EQ(RigidOf(_mesh, v), rigid[v]);
  }
}

// Smile_L is selected too because a centre controller alone does not make the command available.
// Mouth gets no second controller: quad 3, x from 1 to 2, gains its reflection, quad 0, in the
// same area.
TEST_F(MirrorFaceControllerTest, ACentreControllerBecomesSymmetricalUnlessItsAreaSitsOnTheCentre) {
  CBlendshapeFaceController* mouth = Face("Mouth", 1, {3});
  CBlendshapeFaceController* smile = Face("Smile_L", 0, {});
  Mirror({smile, mouth});
  EXPECT_NE(Controller("Smile_R"), nullptr);
  EXPECT_EQ(mouth->GetInteractiveFaces(), (std::vector<uint32_t>{3, 0}));

  // A zone whose mean lies on the symmetry plane has no side to mirror from.
  CBlendshapeFaceController* nose = Face("Nose", 1, {1, 2});
  const std::vector<std::string> joints = JointNames();
  EXPECT_EQ(CActionMirrorFaceController::CreateGetSymmetrical(_character, nose, Match()), nose);
  Finalize("Nose");
  EXPECT_EQ(nose->GetInteractiveFaces(), (std::vector<uint32_t>{1, 2}));
  // The skeleton must also be unchanged when the area turns out to have no side.
  EXPECT_EQ(JointNames(), joints);

  CBlendshapeFaceController* chin = Face("Chin", 1, {});
  // A centre controller without a pick area has nothing to mirror and gives null, unlike Nose,
  // which is returned itself.
  EXPECT_EQ(CActionMirrorFaceController::CreateGetSymmetrical(_character, chin, Match()), nullptr);
}

}  // namespace
