// The selection overlay of a view: while a skin copy is under way, the view draws the selection of
// every shown mesh holding one again after its object passes, whatever those passes drew, except
// for the older documents' display flag. Counted from the recording mesh device's selection draws.
#include "app/selection/Selection.h"
#include "mesh/GPUSkinningManager.h"
#include "mesh/Mesh.h"
#include "mesh/tests/SkinnedCylinder.h"
#include "objectmodel/AccessorBase.h"
#include "render/RecordingMeshDevice.h"
#include "render/RenderManager.h"
#include "scene/Camera.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "tests/support/RecordingEngine.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>

namespace {

class ViewMeshSelectionOverlayTest : public meshtest::SkinnedCylinderFixture {
 protected:
  void SetUp() override {
    SkinnedCylinderFixture::SetUp();
    _engine = std::make_unique<RecordingEngineScope>();
    _device = new CRecordingMeshDevice;
    CMeshDevice::Install(_device);
    _camera = Make<CCamera>("Camera", _scene);
    SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 12.f)));
    _view = CPomeliaView(0, QRectangle(0, 0, 799, 599), _scene, -1);
    _view.ChangeCamera(_camera);
  }
  void TearDown() override {
    CGPUSkinningManager::Release();
    CMeshDevice::Install(nullptr);
    _engine.reset();
    SkinnedCylinderFixture::TearDown();
  }
  // The selection draws of one render of the view with the camera's render flags `flags`.
  size_t SelectionDraws(uint32_t flags) {
    SetMemberValue(_camera, CCameraBase::__RenderFlags, flags);
    _device->Clear();
    _view.Render();
    size_t count = 0;
    for (const CRecordingMeshDevice::Record& r : _device->RecordsOf(CRecordingMeshDevice::Draw))
      count += r.program == QStringLiteral("GPUSkinningSelection");
    return count;
  }

  std::unique_ptr<RecordingEngineScope> _engine;
  CRecordingMeshDevice* _device = nullptr;
  CCamera* _camera = nullptr;
  CPomeliaView _view{0, QRectangle(), nullptr, -1};
};

TEST_F(ViewMeshSelectionOverlayTest, DrawnAfterThePassesDuringASkinCopyUnlessTheOlderDocumentsFlagIsSet) {
  // Two vertices of the skin selected; a skin copy marks a vertex of a second, hidden mesh.
  auto* selection = CSelection::Create_();
  selection->SetParent(_mesh);
  selection->SetTargetMember(&CMesh::__VertexArray);
  std::vector<bool> bits(_mesh->GetVertexArray().size(), false);
  bits[3] = bits[9] = true;
  selection->SelectElements(bits);
  CMesh* target = NewMesh("Target", 3, {{0, 1, 2}});
  target->ModifyFlags(0, CObject3D::FlagVisible);
  auto* copySkin = CSelection::Create_();
  copySkin->SetParent(target);
  copySkin->SetTargetMember(&CMesh::__VertexArray);
  copySkin->SelectElements({true, false, false});
  Finalize();
  // The shaded and the wireframe passes of the mesh draw its selection themselves; the overlay
  // adds one more, with no object pass too.
  const struct {
    uint32_t flags;
    size_t plain, duringCopy;
  } cases[] = {
      {0x1038, 1, 2}, {0x4038, 1, 2}, {0x0038, 0, 1}, {0x11038, 1, 1}, {0x10038, 1, 1},
  };
  for (const auto& c : cases) {
    copySkin->SetForCopySkin(false);
    Finalize();
    EXPECT_EQ(SelectionDraws(c.flags), c.plain) << std::hex << c.flags;
    copySkin->SetForCopySkin(true);
    Finalize();
    EXPECT_EQ(SelectionDraws(c.flags), c.duringCopy) << std::hex << c.flags;
  }
}

}  // namespace
