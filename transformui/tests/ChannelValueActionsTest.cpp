// The channel-value commands on a character's layer and on the rig, and the freeze of a mesh's
// transform into its geometry, whose normals are checked against numpy's inverse transpose.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/Blendshape.h"
#include "mesh/ActionResetAndFreeze.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "rig/tests/IKRigFixture.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "transformui/ChannelValueActions.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace {

// Every test starts from a new arm layer with three keys, made current in SetUp. The tests then
// follow one cycle: choose objects and keys with Select and SelectKeys, run a command through its
// static entry point, call Finalize, and read the result back from the tracks or the scene
// matrices.
class ChannelValueActionsTest : public rigtest::IKRigFixture {
 protected:
  void SetUp() override {
    IKRigFixture::SetUp();
    _stack = NewArmLayer({0, 10, 20});
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
  }
  void TearDown() override {
    // The flag is static, so the value set by the pivot test would otherwise carry over into the
    // tests that run after it.
    CSpinnerDialog::_pivotLikeBehavior = false;
    CDialogManager::Release();
    IKRigFixture::TearDown();
  }
  // Replaces the controller selection instead of adding to it, and selects in the order given; the
  // pivot test relies on that order.
  void Select(const std::vector<CDataObject*>& objects) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  // Sets the layer's key selection, one byte per key: {0, 1, 0} selects key 1 alone. The first
  // selection object among the layer's children is reused and one is created only when there is
  // none, so repeated calls in a test do not pile up objects.
  void SelectKeys(const std::vector<uint8_t>& keys) {
    CAnimStackSelection* selection = nullptr;
    for (CDataObject* child : _stack->GetChildren())
      if (!selection && child->IsKindOf(CAnimStackSelection::ClassReg()))
        selection = static_cast<CAnimStackSelection*>(child);
    if (!selection) {
      selection = CAnimStackSelection::Create_();
      selection->SetParent(_stack);
    }
    selection->SetSelectionArray(keys);
    Finalize("Key selection");
  }
  // Reads one channel as the track holds it: the whole key is converted to channel values and one
  // is picked. at() throws if the key yields fewer channels than asked for.
  float Channel(CObject3D* joint, unsigned key, unsigned channel) const {
    std::vector<float> values;
    TrackIn(_stack, joint)->ConvertKeyToChannelValues(static_cast<int>(key), values);
    return values.at(channel);
  }

  CAnimStack* _stack = nullptr;
};

TEST_F(ChannelValueActionsTest, ChannelValuesLandOnTheSelectedKeysBelowTheClosingEntry) {
  // The case without a key selection has to stay first, because SelectKeys leaves its selection
  // object in the layer for the cases that follow.
  const struct {
    const char* what;
    std::vector<uint8_t> selection;  // empty: no key selection
    std::vector<bool> written;       // keys 0, 1, 2
  } cases[] = {
      {"no key selection writes key 0", {}, {true, false, false}},
      {"every entry selected writes keys 0 and 1", {1, 1, 1}, {true, true, false}},
      {"key 1 alone", {0, 1, 0}, {false, true, false}},
  };
  // Grows by one per case, so a value left by an earlier case cannot pass for a new write: the
  // cases write 4, 5 and 6, and in the last one key 0 must still hold 5 while key 1 gets 6.
  float value = 3.f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.selection.empty()) SelectKeys(c.selection);
    Select({_shoulder, _elbow});
    std::vector<float> before;
    for (unsigned k = 0; k < 3; ++k) before.push_back(Channel(_elbow, k, 0));
    value += 1.f;
    CActionSetChannelValue::StaticExecute(_stack, 0, value);
    Finalize("Set");
    for (unsigned k = 0; k < 3; ++k) {
      EXPECT_NEAR(Channel(_elbow, k, 0), c.written[k] ? value : before[k], 1e-5f) << "key " << k;
      if (c.written[k]) {
        EXPECT_NEAR(Channel(_shoulder, k, 0), value, 1e-5f) << "key " << k;
      }
    }
  }
}

TEST_F(ChannelValueActionsTest, KeyingOneRotationChannelKeysAllThree) {
  Select({_shoulder});
  CAnimTrackBase* track = TrackIn(_stack, _shoulder);
  const unsigned full = track->GetChannelMask();
  // The three rotation bits, 3 to 5, must be keyed at the start, or the unkey check below would
  // prove nothing.
  ASSERT_EQ(full & 0x38u, 0x38u);
  CActionEditControllerChannels::StaticExecute(_stack, 0x8, false);
  Finalize("Unkey");
  EXPECT_EQ(track->GetChannelMask(), full & ~0x38u);
  // Bit 4 is keyed here although bit 3 was the one unkeyed, so getting the full mask back shows
  // that either bit stands for all three.
  CActionEditControllerChannels::StaticExecute(_stack, 0x10, true);
  Finalize("Key");
  EXPECT_EQ(track->GetChannelMask(), full);
  // Bits 0 and 6 lie outside the rotation triple, so this mask is not widened.
  EXPECT_EQ(CActionEditControllerChannels::WidenToAdapters(0x41), 0x41u);
}

TEST_F(ChannelValueActionsTest, ResetReturnsTheSelectedKeysToTheirDefaults) {
  Select({_elbow});
  SelectKeys({1, 1, 0});
  CActionSetChannelValue::StaticExecute(_stack, 2, 6.f);
  Finalize("Set");
  // Makes sure the value really left its default of 0; otherwise the check after the reset would
  // pass without a reset.
  ASSERT_NEAR(Channel(_elbow, 1, 2), 6.f, 1e-5f);
  // The reset takes a channel mask where the set command takes an index: 0x4 is bit 2, the channel
  // set above.
  CActionResetChannelValue::StaticExecute(_stack, 0x4);
  Finalize("Reset");
  for (unsigned k : {0u, 1u}) EXPECT_NEAR(Channel(_elbow, k, 2), 0.f, 1e-5f) << k;
}

TEST_F(ChannelValueActionsTest, PivotEditOfAParentAndItsChildKeepsTheGrandchildInPlace) {
  CDialogManager::Get()->SetCurrentStack(nullptr);
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(0));
  Finalize("Rigging");
  CSpinnerDialog::_pivotLikeBehavior = true;
  // Taken once before both passes, so the second pass is also compared with the original place and
  // drift cannot add up unnoticed.
  const Mat4f handBefore = _hand->GetCurrentGTT().matrix;
  for (const bool childFirst : {false, true}) {
    SCOPED_TRACE(childFirst ? "child selected first" : "parent selected first");
    const float x = childFirst ? 2.f : 5.f;
    // Read before the command, which moves the shoulder; the child-first case needs the old
    // position.
    const float shoulderX = _shoulder->GetCurrentGTT().matrix[3][0];
    Select(childFirst ? std::vector<CDataObject*>{_elbow, _shoulder}
                      : std::vector<CDataObject*>{_shoulder, _elbow});
    CActionSetPivotChannelValue::StaticExecute(_scene, false, 0, x);
    Finalize("Pivot");
    EXPECT_NEAR(_shoulder->GetCurrentLTK().translationX, x, 1e-4f);
    if (childFirst) {
      // The elbow was edited under the old shoulder, then kept in place while the shoulder moved.
      EXPECT_NEAR(_elbow->GetCurrentGTT().matrix[3][0], shoulderX + x, 1e-4f);
    } else {
      EXPECT_NEAR(_elbow->GetCurrentLTK().translationX, x, 1e-4f);
    }
    const Mat4f handAfter = _hand->GetCurrentGTT().matrix;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(handAfter[c][r], handBefore[c][r], 1e-4f) << c << ", " << r;
  }
  // World mode sets the global value, whatever the parent.
  Select({_elbow});
  CActionSetPivotChannelValue::StaticExecute(_scene, true, 1, 4.f);
  Finalize("World");
  EXPECT_NEAR(_elbow->GetCurrentGTT().matrix[3][1], 4.f, 1e-4f);
}

// ---- Reset and freeze ----

// numpy's answer: the unit normals of `normals` under the inverse transpose of `m`'s linear part.
std::vector<Vec3f> NumpyNormals(const Mat4f& m, const std::vector<Vec4f>& normals) {
  // The matrix arrives column by column but reshape fills rows, hence the first .T. Normals become
  // the columns of a 3 x N array, and r.T.ravel() prints them one normal after another.
  QString script = QStringLiteral(
      "import numpy as np, sys\n"
      "v = [float(x) for x in sys.argv[1:]]\n"
      "m = np.array(v[:16]).reshape(4, 4).T[:3, :3]\n"
      "n = np.array(v[16:]).reshape(-1, 3).T\n"
      "r = np.linalg.inv(m).T @ n\n"
      "r = r / np.linalg.norm(r, axis=0)\n"
      "print(' '.join('%.9g' % x for x in r.T.ravel()))\n");
  QStringList args{QStringLiteral("-c"), script};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) args << QString::number(static_cast<double>(m[c][r]), 'g', 9);
  // Only x, y and z are sent, matching the script's reshape to threes. Nine significant digits are
  // enough to carry a float through text unchanged.
  for (const Vec4f& n : normals)
    for (int i = 0; i < 3; ++i) args << QString::number(static_cast<double>(n[i]), 'g', 9);
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), args);
  // If Python fails to start or time out strikes, the helper goes on after recording the failure;
  // with no output it returns an empty list, which the caller's size check stops on.
  EXPECT_TRUE(python.waitForFinished(30000))
      << "/usr/bin/python3 with numpy (packages python3, python3-numpy)";
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QStringList words =
      QString::fromLatin1(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
  std::vector<Vec3f> out;
  for (int i = 0; i + 2 < words.size(); i += 3)
    out.emplace_back(words[i].toFloat(), words[i + 1].toFloat(), words[i + 2].toFloat());
  return out;
}

TEST_F(ChannelValueActionsTest, ResetAndFreezeKeepsTheShapeWithUnitNormalsAndTheChildrenInPlace) {
  auto* mesh = Make<CMesh>("Crate", _scene);
  const std::vector<Vec4f> vertices{{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const float s = 0.70710678f;
  const std::vector<Vec4f> normals{{s, s, 0, 0}, {0, 0, 1, 0}, {0, s, s, 0}};
  SetMemberValue(mesh, CMesh::__VertexArray, vertices);
  SetMemberValue(mesh, CMesh::__NormalArray, normals);
  SetMemberValue(mesh, CMesh::__NormalIArray, std::vector<uint32_t>{0, 1, 2, 1});
  auto* target = Make<CBlendshape>("Bulge", mesh->GetBlendshapesDummy());
  SetMemberValue(target, CBlendshape::__VertexArray, std::vector<Vec4f>(4, Vec4f(0.f, 0.5f, 0.f, 0.f)));
  // The entries are offsets from the base normal: (-s, 1 - s, 0) added to (s, s, 0) gives (0, 1,
  // 0).
  SetMemberValue(target, CBlendshape::__NormalArray,
                 std::vector<Vec4f>{{-s, 1.f - s, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  {
    CRefArrayAccessor<CBlendshape> targets(mesh, CMesh::__BlendshapeTargetArray);
    targets.Insert(0, target);
  }
  auto* child = Make<CJoint>("Handle", mesh);
  SetMemberValue(child, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)));
  const Vec3f t(3.f, -1.f, 2.f);
  // Scales first, then moves: vertex (1, 0, 0) goes to (5, -1, 2). The uneven scale makes the
  // inverse transpose matter: normal (s, s, 0) becomes (s / 2, s, 0), about (0.447, 0.894, 0) at
  // unit length.
  const Mat4f l = glm::scale(glm::translate(Mat4f(1.f), t), Vec3f(2.f, 1.f, 1.f));
  SetMemberValue(mesh, CObject3D::__LTM, l);
  Finalize("Crate");
  // Recorded before the freeze. Once the mesh's matrix is the identity, the child's own matrix has
  // to hold this whole product, with its origin at (3, 1, 2).
  const Mat4f childGlobal = mesh->GetLTM() * child->GetLTM();

  // The null entry checks that a gap in the list does not keep the mesh from being frozen.
  CActionResetAndFreeze::PublicExecute({mesh, nullptr});
  Finalize("Freeze");

  EXPECT_EQ(mesh->GetLTM(), Mat4f(1.f));
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vec4f expected = l * vertices[i];
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(mesh->GetVertexArray()[i][c], expected[c], 1e-5f) << i;
  }
  // Normals: numpy's unit inverse transpose; the scale along x tilts the diagonal normal towards y.
  const std::vector<Vec3f> expected = NumpyNormals(l, normals);
  ASSERT_EQ(expected.size(), normals.size());
  for (size_t i = 0; i < normals.size(); ++i) {
    const Vec4f& n = mesh->GetNormalArray()[i];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(n[c], expected[i][c], 1e-5f) << "normal " << i;
    EXPECT_NEAR(glm::length(Vec3f(n)), 1.f, 1e-5f);
  }
  // The target keeps its shape: moved vertices and, for corner 0, the normal (0, 1, 0) it had.
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vec4f shaped = mesh->GetVertexArray()[i] + target->GetVertexArray()[i];
    EXPECT_NEAR(shaped.y, (l * (vertices[i] + Vec4f(0.f, 0.5f, 0.f, 0.f))).y, 1e-5f) << i;
  }
  // The offset has to be recomputed against the new base normal, to about (-0.447, 0.106, 0). The
  // old offset would give about (-0.26, 1.19, 0).
  const Vec4f bent = mesh->GetNormalArray()[0] + target->GetNormalArray()[0];
  EXPECT_NEAR(bent.x, 0.f, 1e-5f);
  EXPECT_NEAR(bent.y, 1.f, 1e-5f);
  // The child keeps its place in the scene.
  const Mat4f childAfter = mesh->GetLTM() * child->GetLTM();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(childAfter[c][r], childGlobal[c][r], 1e-5f);

  // A skinned mesh is left alone.
  SetMemberValue(mesh, CMesh::__Skinned, true);
  // The freeze left the identity here, so a matrix that a second freeze would change has to be put
  // back first.
  SetMemberValue(mesh, CObject3D::__LTM, l);
  Finalize("Skinned");
  CActionResetAndFreeze::PublicExecute({mesh});
  EXPECT_EQ(mesh->GetLTM(), l);
}

}  // namespace
