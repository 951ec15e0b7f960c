// A skinned mesh drawn by a view shows its ghosts: one tinted draw per ghost of its character's
// current layer, each seen at its own frame, recorded by the recording mesh device.
#include "views/MeshGhosts.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "mesh/GPUSkinningManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "render/RecordingMeshDevice.h"
#include "render/RenderManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include "scene/Camera.h"
#include "scene/PomeliaView.h"
#include "tests/support/RecordingEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds the smallest scene that can show ghosts: a four-vertex mesh skinned to one joint, with a
// six-entry animation layer that has both ghost switches on and the current frame between two
// keys. The test renders a view of it and reads the result back from the recording device, where
// the tint uniforms stand for the ghost draws. SetUp finishes the scene before it installs the
// recording engine and device, and TearDown takes them down again before the scene goes. The test
// then switches the layer's flags off and renders the same view again to show that the tinted
// draws depend on them.
class MeshGhostsTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _character = NewCharacter("Runner");
    Make<CJoint>("Hip", _character);
    _mesh = Make<CMesh>("Body", _character);
    _mesh->SetVertexArray({Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(1, 1, 0, 1), Vec4f(0, 1, 0, 1)});
    CPolygon quad;
    quad.IndexArray = {0, 1, 2, 3};
    SetMemberValue(_mesh, CMesh::__VertexIArray, std::vector<uint32_t>{0, 1, 2, 3});
    SetMemberValue(_mesh, CMesh::__PolygonArray, std::vector<CPolygon>{quad});
    _mesh->SetSkinned(true);
    std::vector<CVertexWeightArray> weights(4);
    // Each vertex follows bone index 0 with full weight; the hip is the one joint made here, so a
    // single influence is enough for valid skinning.
    for (CVertexWeightArray& vertex : weights) vertex.WeightArray = {CVertexWeight(0, 1.f)};
    SetMemberValue(_mesh, CMesh::__SkinWeightArray, weights);
    // Built after the hip exists, so that the bind pose covers the bone the weights refer to.
    SetMemberValue(_mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(_character));
    auto* animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    CAnimStack* stack = nullptr;
    int index = -1;
    // Fills `stack`, which the key times and flags below are then written to.
    CAnimStack::CreateMRSStack(stack, index, animation);
    const int32_t times[] = {0, 10, 20, 30, 40, 50};
    stack->TimeArrayResize(6);
    for (uint32_t i = 0; i < 6; ++i) stack->TimeArraySetKeyTime(i, times[i]);
    SetMemberValue(stack, CAnimStack::__FlagsNoModify,
                   uint32_t{CAnimStack::ShowPreviousGhosts | CAnimStack::ShowNextGhosts});
    animation->SetCurrentStack(stack);
    _character->SetCurrentAnim(animation);
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    // Frame 25 falls on no key, so no key coincides with the mesh's own current pose.
    _scene->GetFileRoot()->SetCurrentFrame(25);
    _camera = Make<CCamera>("Camera", _scene);
    SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 20.f)));
    Finalize("Build");
    _engine = std::make_unique<RecordingEngineScope>();
    _device = new CRecordingMeshDevice;
    CMeshDevice::Install(_device);
  }
  void TearDown() override {
    // Released while the recording device is still installed, so mesh calls made by the release
    // still reach a device.
    CGPUSkinningManager::Release();
    CMeshDevice::Install(nullptr);
    _engine.reset();
    CRenderManager::Release();
    CPreferences::Release();
    SceneFixture::TearDown();
  }
  // The tint colours given to the draws, in order.
  std::vector<std::vector<float>> Tints() const {
    std::vector<std::vector<float>> tints;
    // The device logs uniforms of all names; those called "tintedColor" are kept in recording
    // order, which is what lets the test tell previous ghosts from next ones by index.
    for (const CRecordingMeshDevice::Record& r : _device->RecordsOf(CRecordingMeshDevice::Uniform))
      if (r.name == QLatin1String("tintedColor")) tints.push_back(r.values);
    return tints;
  }

  CCharacter* _character = nullptr;
  CMesh* _mesh = nullptr;
  CCamera* _camera = nullptr;
  std::unique_ptr<RecordingEngineScope> _engine;
  CRecordingMeshDevice* _device = nullptr;
};

TEST_F(MeshGhostsTest, AViewDrawsOneTintedDrawPerGhost) {
  CPomeliaView view(0, QRectangle(0, 0, 399, 299), _scene, -1);
  view.ChangeCamera(_camera);
  view.Render();
  // Frame 25 between keys 20 and 30: the preferences' ten ghosts a side shared over the five keys
  // available, two before and three after, each tinted with its side's colour.
  const std::vector<std::vector<float>> tints = Tints();
  // An assertion rather than an expectation, because the loop below relies on the split of two and
  // three.
  ASSERT_EQ(tints.size(), 5u);
  const RGBAi previous = CColorsPreferences::DefaultPreviousGhostsColor;
  const RGBAi next = CColorsPreferences::DefaultNextGhostsColor;
  for (size_t g = 0; g < tints.size(); ++g) {
    // Previous ghosts are drawn first: indices 0 and 1 take the previous colour, 2 to 4 the next
    // one.
    const RGBAi& colour = g < 2 ? previous : next;
    // The preference holds channels from 0 to 255 and the uniform holds fractions, so 255 is
    // expected as 1.0. Red and blue are compared.
    EXPECT_FLOAT_EQ(tints[g][0], colour.r / 255.f) << g;
    EXPECT_FLOAT_EQ(tints[g][2], colour.b / 255.f) << g;
  }

  // Without ghost switches on the layer, no tinted draw.
  _device->Clear();
  // Clears the flags on each layer of the animation, so the outcome does not depend on which one
  // is current.
  for (size_t i = 0; i < _character->GetCurrentAnim()->GetStackList().GetCount(); ++i)
    SetMemberValue(_character->GetCurrentAnim()->GetStackList().GetAt(i), CAnimStack::__FlagsNoModify,
                   uint32_t{0});
  Finalize("No ghosts");
  view.Render();
  // The records of the first render were cleared above, so an empty list speaks for the second
  // render alone.
  EXPECT_TRUE(Tints().empty());
}

}  // namespace
