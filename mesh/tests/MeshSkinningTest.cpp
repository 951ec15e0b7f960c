/*
 * Tests how a mesh's skin weights, bind pose and compiled data follow changes made to the mesh or
 * to the character above it. A step is built from property writes or mesh calls and closed with
 * Finalize, which lets the character and its meshes react; then the tests read the members, the
 * message log or the selection notifications. Weights name joints by their index in the
 * character's joint array, so edits of that array must renumber them. Undo takes back the last
 * closed step, so setup is closed in a step of its own wherever a test undoes something
 * afterwards.
 */
#include "mesh/Mesh.h"

#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/BlendshapeController.h"
#include "mesh/ActionUnbindSkin.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/Subscription.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Object3DHiddenInTree.h"

#include <gtest/gtest.h>

namespace {

using meshtest::MeshFixture;

// Keeps the pairs in the order given and does not normalise them, so a test can write sums off one
// or negative weights. The order counts, because ExpectInfluences compares position by position.
std::vector<CVertexWeight> Influences(std::initializer_list<std::pair<uint32_t, float>> pairs) {
  std::vector<CVertexWeight> list;
  for (auto [bone, weight] : pairs) list.emplace_back(bone, weight);
  return list;
}

// A character "Hero" with joints J0..J9 and a skinned mesh "Body" under it.
class MeshSkinningTest : public MeshFixture {
 protected:
  // Joint Jn is created as number n, so an index in a weight list and the digit in a joint's name
  // agree until a test edits the joint array. Ten joints are enough for one vertex to exceed the
  // limit of 8 influences. The mesh has three vertices, hence the three lists passed to
  // SetWeights.
  void SetUp() override {
    MeshFixture::SetUp();
    _character = NewCharacter("Hero");
    for (int j = 0; j < 10; ++j)
      _joints.push_back(
          Joint(QStringLiteral("J%1").arg(j).toUtf8().constData(), _character, Vec3f(float(j))));
    _mesh = NewMesh("Body", 3, {{0, 1, 2}}, _character);
    _mesh->SetSkinned(true);
    Finalize();
  }
  // Takes one list per vertex and writes the same lists to the smooth and the rigid array, so both
  // start equal. It closes the step itself: reports about the new weights are in the log on
  // return, and a later Undo leaves these weights in place.
  void SetWeights(std::vector<std::vector<CVertexWeight>> lists) {
    std::vector<CVertexWeightArray> weights(lists.size());
    for (size_t v = 0; v < lists.size(); ++v) weights[v].WeightArray = lists[v];
    SetMemberValue(_mesh, CMesh::__SkinWeightArray, weights);
    SetMemberValue(_mesh, CMesh::__RigidSkinWeightArray, weights);
    Finalize();
  }
  // The size assertion keeps the loop from indexing past a shorter list. It leaves only this
  // helper, so the calling test goes on after such a failure.
  static void ExpectInfluences(const CVertexWeightArray& vertex, const std::vector<CVertexWeight>& expected) {
    ASSERT_EQ(vertex.WeightArray.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(vertex.WeightArray[i].BoneIndex, expected[i].BoneIndex) << "influence " << i;
      EXPECT_FLOAT_EQ(vertex.WeightArray[i].Weight, expected[i].Weight) << "influence " << i;
    }
  }
  static size_t LogSize() { return CLogProgressManager::Get()->GetMessages().size(); }
  // Returns copies, which later messages cannot disturb. Clamping the start to the present size
  // gives an empty result, not an iterator past the end, if the log has become shorter since
  // LogSize was read.
  static std::vector<QString> LogSince(size_t start) {
    const std::vector<QString>& all = CLogProgressManager::Get()->GetMessages();
    return std::vector<QString>(all.begin() + static_cast<std::ptrdiff_t>(std::min(start, all.size())),
                                all.end());
  }

  CCharacter* _character = nullptr;
  // In creation order: _joints[4] stays J4 even when the character's own joint array has been
  // reordered.
  std::vector<CJoint*> _joints;
  CMesh* _mesh = nullptr;
};

TEST_F(MeshSkinningTest, UnskinningPostsTheDetachLineAndUndoRestoresTheWeights) {
  SetWeights({Influences({{1, 1.f}}), Influences({{2, 1.f}}), Influences({{3, 1.f}})});
  const size_t start = LogSize();
  _mesh->SetSkinned(false);
  Finalize("Unskin");
  // Comparing the whole vector also shows that unskinning posts nothing besides this line.
  EXPECT_EQ(LogSince(start), std::vector<QString>{"Skinning / Body skin detached successfully."});
  EXPECT_FALSE(_mesh->IsSkinned());
  EXPECT_TRUE(_mesh->GetSkinWeightArray().empty());
  EXPECT_TRUE(_mesh->GetRigidSkinWeightArray().empty());
  _mesh->SetSkinned(false);  // already unskinned: nothing to say
  EXPECT_EQ(LogSince(start).size(), 1u);
  Undo(_mesh);
  EXPECT_TRUE(_mesh->IsSkinned());
  ASSERT_EQ(_mesh->GetSkinWeightArray().size(), 3u);
  ExpectInfluences(_mesh->GetSkinWeightArray()[2], Influences({{3, 1.f}}));
}

// The character's start mode changes which weights deform its meshes, its hidden vertices what they
// draw: each change makes its meshes compile again what depends on it, and nothing else.
TEST_F(MeshSkinningTest, TheCharactersStartModeAndHiddenVerticesInvalidateWhatItsMeshesCompiled) {
  // hidesVertices picks which of the two values is written; the other one in the row is ignored.
  // The four last flags are the invalid bits expected afterwards.
  struct Case {
    const char* change;
    bool hidesVertices;  // else the start mode changes
    bool startMode;
    uint32_t hiddenVertices;
    bool skinning, blendshapes, render, selection;
  };
  // The rows build on one another: "start mode off" is a real change only because the first row
  // switched it on.
  const Case cases[] = {
      {"start mode on", false, true, 0, true, false, false, false},
      {"a vertex hidden", true, true, 1, true, true, true, true},
      {"start mode off", false, false, 1, true, false, false, false},
  };
  // Never skinned by this test, yet held to the same expectations as Body: the invalidation must
  // reach the character's meshes whether skinned or not.
  CMesh* other = NewMesh("Prop", 3, {{0, 1, 2}}, _character);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Without this, bits left over from creating the meshes or from the previous row would pass
    // for an effect of this change.
    for (CMesh* mesh : {_mesh, other}) mesh->ClearInvalidBits(mesh->GetInvalidMask());
    if (c.hidesVertices)
      SetMemberValue(_character, CCharacter::__HiddenVerticesCounter, c.hiddenVertices);
    else
      SetMemberValue(_character, CCharacter::__StartMode, c.startMode);
    Finalize();  // the character hears of its change when the step closes
    for (CMesh* mesh : {_mesh, other}) {
      EXPECT_EQ(mesh->IsMemberInvalid(CMesh::___compiledSkinning), c.skinning);
      EXPECT_EQ(mesh->IsMemberInvalid(CMesh::___compiledBlendshapes), c.blendshapes);
      EXPECT_EQ(mesh->IsMemberInvalid(CMesh::___optimizedRenderInfo), c.render);
      EXPECT_EQ(mesh->IsMemberInvalid(CMesh::___optimizedRenderSelectionInfo), c.selection);
    }
  }
}

// With 100 vertices and a single triangle, the sizes show that the arrays follow the vertex count
// and not the 3 corners in use.
TEST_F(MeshSkinningTest, SkinningABackgroundMeshClearsTheFlagAndSizesBothArrays) {
  CMesh* mesh = NewMesh("Prop", 100, {{0, 1, 2}}, _character);
  mesh->ModifyFlags(0x200, 0);
  mesh->SetSkinned(true);
  EXPECT_EQ(mesh->GetFlags() & 0x200u, 0u);
  EXPECT_EQ(mesh->GetSkinWeightArray().size(), 100u);
  EXPECT_EQ(mesh->GetRigidSkinWeightArray().size(), 100u);
  EXPECT_FALSE(mesh->CanBeSetAsBackground());
}

TEST_F(MeshSkinningTest, NormalisationRescalesOnlySumsAwayFromOne) {
  // The sums are 0.999995, 0.9 and 0. The first is off by only 0.000005 and counts as one; the
  // second is divided through, giving about 0.5556 and 0.4444.
  SetWeights({Influences({{0, 0.5f}, {1, 0.499995f}}), Influences({{0, 0.5f}, {1, 0.4f}}),
              Influences({{0, 0.3f}, {1, -0.3f}})});
  _mesh->HandleSkinningWeightsNormalization();
  const auto& weights = _mesh->GetSkinWeightArray();
  ExpectInfluences(weights[0], Influences({{0, 0.5f}, {1, 0.499995f}}));
  ExpectInfluences(weights[1], Influences({{0, 0.5f / 0.9f}, {1, 0.4f / 0.9f}}));
  // A zero sum has nothing to share out: the vertex stays as it was instead of becoming NaN.
  ExpectInfluences(weights[2], Influences({{0, 0.3f}, {1, -0.3f}}));
}

// A change of any vertex repeats the report while one vertex is still over the limit; dropping
// back to the limit is announced a single time.
TEST_F(MeshSkinningTest, TooManyInfluencesAreReportedAtEveryChangeAndTheirEndOnce) {
  std::vector<CVertexWeight> ten;
  for (uint32_t j = 0; j < 10; ++j) ten.emplace_back(j, 0.1f);
  size_t start = LogSize();
  SetWeights({Influences({{0, 1.f}}), ten, Influences({{0, 1.f}})});
  std::vector<QString> lines = LogSince(start);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].contains("Skinning / Body contains vertices with more than 8 weight influences."))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith("Vertex #1: J0 J1 J2 J3 J4 J5 J6 J7 J8 J9 ")) << lines[1].toStdString();
  start = LogSize();
  // Only vertex 2 differs from the previous call, but vertex 1 still has ten influences, so both
  // lines come again.
  SetWeights({Influences({{0, 1.f}}), ten, Influences({{1, 1.f}})});
  EXPECT_EQ(LogSince(start).size(), 2u);
  // Exactly 8 influences are allowed, so this is the largest list that ends the trouble.
  ten.resize(8);
  start = LogSize();
  SetWeights({Influences({{0, 1.f}}), ten, Influences({{0, 1.f}})});
  EXPECT_EQ(LogSince(start),
            std::vector<QString>{
                "Skinning / Body does not contain vertices with more than 8 weight influences anymore."});
  start = LogSize();
  // Another change with nothing over the limit: the end was announced in the step before, so the
  // log stays quiet.
  SetWeights({Influences({{0, 1.f}}), ten, Influences({{2, 1.f}})});
  EXPECT_TRUE(LogSince(start).empty());
}

// The static set holds mesh pointers, so an entry that outlived its mesh would dangle. Nine
// influences are the fewest that put a mesh in it.
TEST_F(MeshSkinningTest, ADestroyedMeshLeavesTheTroubledSet) {
  std::vector<CVertexWeight> nine;
  for (uint32_t j = 0; j < 9; ++j) nine.emplace_back(j, 1.f / 9.f);
  SetWeights({nine, nine, nine});
  EXPECT_EQ(CMesh::_sMeshesWithTroubledSkinning.count(_mesh), 1u);
  // Kept as a lookup key only; it is not dereferenced after Destroy.
  const CMesh* address = _mesh;
  _mesh->Destroy();
  EXPECT_EQ(CMesh::_sMeshesWithTroubledSkinning.count(address), 0u);
}

TEST_F(MeshSkinningTest, WeightsKeepTheirJointsThroughJointInsertionRemovalAndReordering) {
  SetWeights({Influences({{2, 0.5f}, {3, 0.3f}, {7, 0.2f}}), Influences({{4, 0.5f}, {1, 0.3f}, {6, 0.2f}}),
              Influences({{4, 1.f}})});
  // Two joints inserted at position 3.
  {
    CRefArrayAccessor<CJoint> joints(_character, CCharacter::__JointArray);
    // Both go in at position 3, so the order becomes J0 J1 J2 Extra2 Extra1 J3 and so on: J2 keeps
    // index 2, J3 moves to 5 and J7 to 9.
    joints.Insert(3, Make<CJoint>("Extra1", _scene));
    joints.Insert(3, Make<CJoint>("Extra2", _scene));
  }
  Finalize("Insert joints");
  ExpectInfluences(_mesh->GetSkinWeightArray()[0], Influences({{2, 0.5f}, {5, 0.3f}, {9, 0.2f}}));
  ExpectInfluences(_mesh->GetRigidSkinWeightArray()[0], Influences({{2, 0.5f}, {5, 0.3f}, {9, 0.2f}}));
  Undo(_mesh);
  ExpectInfluences(_mesh->GetSkinWeightArray()[0], Influences({{2, 0.5f}, {3, 0.3f}, {7, 0.2f}}));
  // Joint 4 removed: its share goes to the first remaining influence.
  {
    CRefArrayAccessor<CJoint> joints(_character, CCharacter::__JointArray);
    joints.Remove(_joints[4]);
  }
  Finalize("Remove joint");
  // J4's 0.5 is added to J1's 0.3, the first influence left, and J6 slides down to index 5.
  ExpectInfluences(_mesh->GetSkinWeightArray()[1], Influences({{1, 0.8f}, {5, 0.2f}}));
  // This vertex hung on J4 alone, so no influence is left to take the share: it falls to the joint
  // at index 0 with full weight.
  ExpectInfluences(_mesh->GetSkinWeightArray()[2], Influences({{0, 1.f}}));
  Undo(_mesh);
  ExpectInfluences(_mesh->GetSkinWeightArray()[1], Influences({{4, 0.5f}, {1, 0.3f}, {6, 0.2f}}));
  // Joints 2 and 3 swap places: the weights follow the joints, not the positions.
  std::vector<uint32_t> sources(_character->GetJointArray().GetCount());
  // Starts from the identity order. A swap is its own inverse, so the expected weights are the
  // same whether an entry is read as the old or the new position.
  for (uint32_t i = 0; i < sources.size(); ++i) sources[i] = i;
  std::swap(sources[2], sources[3]);
  {
    CRefArrayAccessor<CJoint> joints(_character, CCharacter::__JointArray);
    joints.ReorderRCP(sources);
  }
  Finalize("Reorder joints");
  ExpectInfluences(_mesh->GetSkinWeightArray()[0], Influences({{3, 0.5f}, {2, 0.3f}, {7, 0.2f}}));
  Undo(_mesh);
  ExpectInfluences(_mesh->GetSkinWeightArray()[0], Influences({{2, 0.5f}, {3, 0.3f}, {7, 0.2f}}));
}

TEST_F(MeshSkinningTest, AMeshMovedToAnotherCharacterIsUnskinnedButNotWhenItsCharacterMoves) {
  SetWeights({Influences({{1, 1.f}}), Influences({{2, 1.f}}), Influences({{3, 1.f}})});
  CDataObject* folder = Make<CObject3D>("Group", _scene);
  // Body's character stays the same although its place in the scene changes, so the skin must
  // survive this move.
  _character->SetParent(folder);
  Finalize("Move character");
  EXPECT_TRUE(_mesh->IsSkinned());
  EXPECT_EQ(_mesh->GetSkinWeightArray().size(), 3u);
  CBlendshapeController* controller =
      Make<CBlendshapeController>("Smile", _character->GetBlendshapeControllersDummy());
  // Ties the controller to Body, so that moving the mesh away has a controller to remove from the
  // old character as well as a skin to drop.
  SetMemberValue(controller, CBlendshapeController::__Mesh, static_cast<CObject3D*>(_mesh));
  Finalize();
  CCharacter* other = NewCharacter("Villain");
  _mesh->SetParent(other);
  Finalize("Move mesh");
  EXPECT_FALSE(_mesh->IsSkinned());
  EXPECT_TRUE(_mesh->GetSkinWeightArray().empty());
  EXPECT_EQ(_character->GetBlendshapeControllersDummy()->GetFirstChild(), nullptr);
  Undo(_mesh);
  EXPECT_TRUE(_mesh->IsSkinned());
  EXPECT_EQ(_mesh->GetSkinWeightArray().size(), 3u);
}

// A pose named `name` under `parent` holding `count` translations along x by `x`.
CCharacterPose* NewPose(const char* name, CDataObject* parent, size_t count, float x) {
  CCharacterPose* pose = pomtest::MakeNamed<CCharacterPose>(name, parent);
  std::vector<Mat4f> matrices(count, Mat4f(1.f));
  for (Mat4f& matrix : matrices) matrix[3] = Vec4f(x, 0.f, 0.f, 1.f);
  SetMemberValue(pose, CCharacterPose::__Matrices, matrices);
  return pose;
}

// Each row builds its own character, binds, unbinds in a separate step and, where the bind pose
// was used up, undoes that step.
TEST_F(MeshSkinningTest, UnbindingTheLastMeshOfABindPoseMakesThatPoseTheReferencePose) {
  struct Case {
    const char* what;
    bool refPoseExists;
    bool otherMeshUsesThePose;
    bool bodySkinned;
  };
  const Case cases[] = {
      {"the reference pose takes the bind pose's matrices", true, false, true},
      {"a missing reference pose is made", false, false, true},
      {"a bind pose another mesh still uses stays", true, true, true},
      // Every mesh placed under a character is unskinned on the way: that must not cost the
      // character its bind pose or its start mode.
      {"a mesh that was not skinned changes nothing", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCharacter* character = NewCharacter(c.what);
    Joint("Hip", character, Vec3f(0.f));
    // The character's own poses when it has made them, else new ones.
    CDummy* folder = character->GetBindPosesDummy();
    if (!folder) folder = Make<CDummy>(CCharacter::BindPosesDummyName().GetName(), character);
    CCharacterPose* bindPose = character->FindBindPose();
    if (!bindPose) bindPose = NewPose("Bind Pose", folder, 3, 5.f);
    // Three matrices at x = 5 against two identities in the reference pose: size and content both
    // differ, so a copy from one to the other cannot go unnoticed.
    std::vector<Mat4f> moved(3, Mat4f(1.f));
    for (Mat4f& matrix : moved) matrix[3] = Vec4f(5.f, 0.f, 0.f, 1.f);
    SetMemberValue(bindPose, CCharacterPose::__Matrices, moved);
    CCharacterPose* refPose = character->FindRefPose();
    if (c.refPoseExists) {
      if (!refPose)
        refPose = NewPose(CCharacter::RefPoseName().GetName().toUtf8().constData(), character, 2, 0.f);
      SetMemberValue(refPose, CCharacterPose::__Matrices, std::vector<Mat4f>(2, Mat4f(1.f)));
      SetMemberValue(character, CCharacter::__RefPose, refPose);
    } else if (refPose) {
      // The pointer is cleared too, because the snapshot taken before unbinding reads through it
      // when it is not null.
      refPose->Erase();
      refPose = nullptr;
    }
    CMesh* body = NewMesh("Body", 3, {{0, 1, 2}}, character);
    if (c.bodySkinned) {
      body->SetSkinnedWithPomelia(true);
      SetMemberValue(body, CMesh::__BindPose, bindPose);
    }
    // Switched on in every row, so that unbinding has something to switch off.
    SetMemberValue(character, CCharacter::__StartMode, true);
    if (c.otherMeshUsesThePose) {
      // Hat shares the bind pose but is not marked through SetSkinnedWithPomelia. It therefore
      // keeps the pose alive without keeping start mode on.
      CMesh* hat = NewMesh("Hat", 3, {{0, 1, 2}}, character);
      hat->SetSkinned(true);
      SetMemberValue(hat, CMesh::__BindPose, bindPose);
    }
    Finalize("Bind");
    // Copies, not references: unbinding rewrites the reference pose and takes away the bind pose,
    // and the old values are needed for comparison afterwards.
    const std::vector<Mat4f> bound = bindPose->GetMatrices();
    const std::vector<Mat4f> reference = refPose ? refPose->GetMatrices() : std::vector<Mat4f>();

    body->SetSkinned(false);
    Finalize("Unbind");
    EXPECT_EQ(body->GetBindPose(), nullptr);
    CCharacterPose* nowRef = character->FindRefPose();
    if (c.otherMeshUsesThePose || !c.bodySkinned) {
      EXPECT_EQ(character->FindBindPose(), bindPose);
      ASSERT_EQ(nowRef, refPose);
      EXPECT_EQ(nowRef->GetMatrices(), reference);
      // Unbinding with only a mesh bound elsewhere left turns start mode off; a mesh that was not
      // skinned leaves it on.
      EXPECT_EQ(character->GetStartMode(), !c.bodySkinned);
      continue;
    }
    EXPECT_FALSE(character->GetStartMode());
    EXPECT_EQ(character->FindBindPose(), nullptr);
    ASSERT_NE(nowRef, nullptr);
    // The pose found under the character must also be the one its reference member points to,
    // above all when it was only just made.
    EXPECT_EQ(character->GetRefPose(), nowRef);
    EXPECT_EQ(nowRef->GetMatrices(), bound);

    Undo(body);
    EXPECT_TRUE(body->IsSkinned());
    // Looked up afresh and compared by matrices, since the pose had left the character and the
    // earlier pointer need not be the restored object.
    ASSERT_NE(character->FindBindPose(), nullptr);
    EXPECT_EQ(character->FindBindPose()->GetMatrices(), bound);
    EXPECT_EQ(body->GetBindPose(), character->FindBindPose());
    if (c.refPoseExists) {
      ASSERT_NE(character->FindRefPose(), nullptr);
      EXPECT_EQ(character->FindRefPose()->GetMatrices(), reference);
    } else {
      EXPECT_EQ(character->FindRefPose(), nullptr);
    }
  }
}

TEST_F(MeshSkinningTest, UnbindingSettlesTheStartModeFromTheSkinnedMeshesLeft) {
  struct Case {
    const char* what;
    bool bodyBoundHere;
    bool hatSkinned, hatBoundHere, hatSmoothProcessed;
    bool startModeBefore, startModeAfter;
  };
  // The outcome rests on the skinned meshes left that are bound here: with none, start mode goes
  // off; with one lacking its smooth skin, it goes on; with one whose smooth skin is processed, it
  // stays as it was.
  const Case cases[] = {
      {"no skinned mesh left", false, false, false, false, true, false},
      {"the unbound mesh no longer counts as bound here", true, false, false, false, true, false},
      {"a mesh bound here without a smooth skin is left", true, true, true, false, false, true},
      {"a mesh bound here with its smooth skin is left (off)", true, true, true, true, false, false},
      {"a mesh bound here with its smooth skin is left (on)", true, true, true, true, true, true},
      {"only a mesh bound elsewhere is left", true, true, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCharacter* character = NewCharacter(c.what);
    Joint("Hip", character, Vec3f(0.f));
    CMesh* body = NewMesh("Body", 3, {{0, 1, 2}}, character);
    body->SetSkinnedWithPomelia(c.bodyBoundHere);
    body->SetSkinned(true);
    CMesh* hat = NewMesh("Hat", 3, {{0, 1, 2}}, character);
    if (c.hatSkinned) hat->SetSkinned(true);
    // Written straight to the members after any skinning, so the row's values hold whatever
    // SetSkinned itself did to them.
    SetMemberValue(hat, CMesh::__SkinnedWithPomelia, c.hatBoundHere);
    SetMemberValue(hat, CMesh::__SmoothSkinningProcessed, c.hatSmoothProcessed);
    SetMemberValue(character, CCharacter::__StartMode, c.startModeBefore);
    Finalize("Bind");
    body->SetSkinned(false);
    Finalize("Unbind");
    EXPECT_EQ(character->GetStartMode(), c.startModeAfter);
    EXPECT_FALSE(body->IsSkinnedWithPomelia());
    Undo(body);
    // One Undo has to bring back the character's start mode together with the mesh's own flag, as
    // both changed in the same step.
    EXPECT_EQ(character->GetStartMode(), c.startModeBefore);
    EXPECT_EQ(body->IsSkinnedWithPomelia(), c.bodyBoundHere);
  }
}

// Counts the "Selection Changed" notifications delivered.
struct SelectionChanges {
  int count = 0;
  void Heard() { ++count; }
  // Declared after count, so the counter is already initialised when the subscription is made with
  // this object's address.
  CSubscription<SelectionChanges> subscription{CSelectionManager::SelectionChangedNotifier, this,
                                               &SelectionChanges::Heard};
};

TEST_F(MeshSkinningTest, ChangesOfTheSkinnedStateTellTheSelectionWatchers) {
  struct Case {
    const char* what;
    // Points at the member's descriptor, so one loop can read and flip different bool members of
    // the mesh.
    const CMemberStructAtom<bool>* member;
    bool tells;
  };
  const Case cases[] = {
      {"skinned", &CMesh::__Skinned, true},
      {"smooth skin processed", &CMesh::__SmoothSkinningProcessed, true},
      {"locked", &CMesh::__SkinnedMeshIsLocked, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Delivers what earlier steps posted before the counter exists; otherwise those notifications
    // would be counted for this row.
    CNotifyDispatcher::Get()->SendPostedEvents();
    SelectionChanges heard;
    // Writes the opposite of the present value, so each row is a real change. Body starts out
    // skinned, so the first row unskins it.
    SetMemberValue(_mesh, *c.member, !c.member->Value(_mesh));
    Finalize();
    CNotifyDispatcher::Get()->SendPostedEvents();
    EXPECT_EQ(heard.count, c.tells ? 1 : 0);
  }
}

TEST_F(MeshSkinningTest, TheUnbindCommandUnbindsTheMeshesOfTheSelectedCharacterOnce) {
  CMesh* second = NewMesh("Hat", 3, {{0, 1, 2}}, _character);
  second->SetSkinned(true);
  NewMesh("Rock", 3, {{0, 1, 2}});  // outside the character, never skinned
  Finalize();
  // Body is reached twice, through its character and by its own selection, but must be unbound and
  // counted once.
  CSelection::SelectObject(_character);
  CSelection::SelectObject(_mesh);
  Finalize("Select");
  const size_t start = LogSize();
  // The count of 2 stands for Body and Hat; Rock is neither selected nor skinned.
  EXPECT_EQ(CActionUnbindSkin::Apply(_scene), 2);
  Finalize("UnbindSkin");
  EXPECT_EQ(LogSince(start), (std::vector<QString>{"Skinning / Body skin detached successfully.",
                                                   "Skinning / Hat skin detached successfully."}));
  EXPECT_FALSE(_mesh->IsSkinned());
  EXPECT_FALSE(second->IsSkinned());
  // Both meshes were unbound in one step, so a single Undo restores them together.
  Undo(_mesh);
  EXPECT_TRUE(_mesh->IsSkinned());
  EXPECT_TRUE(second->IsSkinned());
}

}  // namespace
