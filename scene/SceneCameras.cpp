// The scene's cameras: the eight default cameras, the camera upgrades of older documents, the
// photo camera's placement and what happens to the views when a camera is deleted.
#include "scene/Scene.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "scene/SceneDocument.h"
#include "scene/Camera.h"
#include "scene/CameraOrtho.h"
#include "scene/PomeliaView.h"
#include "scene/ViewLayout.h"

#include <vector>

namespace {
// The cameras that the default list holds: Perspective, six orthographic ones, Photo.
constexpr int DefaultCameraCount = 8;
constexpr int PhotoCameraIndex = 7;

// The upgrade step of a loaded document: its scene's cameras.
void UpgradeDocumentCameras(CFileObject& document) {
  CScene* scene = scenedocument::AsScene(document.GetScene());
  for (CDataObject* child : document.GetChildren())
    if (!scene) scene = scenedocument::AsScene(child);
  if (scene) scene->UpgradeCameras(document);
}

[[maybe_unused]] const bool s_registered =
    CFileObject::RegisterUpgradeStep(CFileObject::UpgradeOrderScene, &UpgradeDocumentCameras);
}  // namespace

void CScene::CreateDefaultCameras() {
  for (int i = 0; i < DefaultCameraCount; ++i) {
    CCameraBase* camera = nullptr;
    if (i == 0 || i == PhotoCameraIndex) {
      camera = CCamera::Create_();
    } else {
      camera = CCameraOrtho::Create_();
      camera->SetLTM(CCameraOrtho::CameraMatrix(i - 1));
    }
    camera->SetParent(this);
    camera->SetName(CAtom(CCameraBase::DefaultCameraName(i)));
    CRefArrayAccessor<CCameraBase> accessor(this, __CameraList);
    accessor.Insert(static_cast<uint32_t>(_cameraList.GetCount()), camera);
  }
}

void CScene::UpgradeCameras(const CFileObject& document) {
  auto olderThan = [&document](short year, short package, short minor, short wip) {
    return document.VersionNumberIsStrictlyPreviousTo(year, package, minor, wip);
  };
  if (_cameraList.GetCount() == 0) {
    CreateDefaultCameras();
    SetDefaultViewCamIndices();
  }
  if (olderThan(19, 2, 1, 0)) {
    CCamera* camera = CCamera::Create_();
    camera->SetParent(this);
    CRefArrayAccessor<CCameraBase> accessor(this, __CameraList);
    accessor.Insert(static_cast<uint32_t>(_cameraList.GetCount()), camera);
  }
  if (olderThan(20, 1, 3, 8)) {
    // Erasing a camera removes it from the list (OnRefDeleted), so the list shrinks as we go.
    for (size_t i = _cameraList.GetCount(); i-- > DefaultCameraCount;) {
      if (CCameraBase* camera = _cameraList.GetAt(i)) {
        camera->Erase();
      } else {
        CRefArrayAccessor<CCameraBase> accessor(this, __CameraList);
        accessor.Remove(nullptr);
      }
    }
    for (int i = 0; i < PhotoCameraIndex && static_cast<size_t>(i) < _cameraList.GetCount(); ++i)
      if (CCameraBase* camera = _cameraList.GetAt(static_cast<size_t>(i)))
        camera->SetName(CAtom(CCameraBase::DefaultCameraName(i)));
  }
  if (olderThan(20, 2, 2, 0)) {
    for (int i = 1; i < PhotoCameraIndex && static_cast<size_t>(i) < _cameraList.GetCount(); ++i)
      if (CCameraBase* camera = _cameraList.GetAt(static_cast<size_t>(i)))
        camera->SetLTM(CCameraOrtho::CameraMatrix(i - 1));
  }
}

void CScene::SetPhotoCameraPosition(const Mat4f& matrix, float distance) {
  CCameraBase* camera = _photoView ? _photoView->m_camera : nullptr;
  if (!camera) return;
  SetMemberValue(camera, CCameraBase::___matrix, matrix);
  SetMemberValue(camera, CCameraBase::___targetDistance, distance);
}

void CScene::OnCameraDeleted(CDataObject* deleted) {
  const bool isCamera = deleted && deleted->IsKindOf(CCameraBase::ClassReg());
  const int removedIndex = isCamera ? static_cast<int>(_cameraList.IndexOf(deleted)) : -1;
  CRefArrayAccessor<CCameraBase> accessor(this, __CameraList);
  // Removed first, so that the views never go over to the camera being deleted when it is the
  // first one.
  accessor.Remove(isCamera ? static_cast<CCameraBase*>(deleted) : nullptr);
  if (isCamera) {
    CCameraBase* first = _cameraList.GetCount() > 0 ? _cameraList.GetAt(0) : nullptr;
    for (std::vector<CPomeliaView>& views : _layouts)
      for (CPomeliaView& view : views)
        if (view.m_camera == deleted) view.ChangeCamera(first);
    if (_photoView && _photoView->m_camera == deleted) _photoView->ChangeCamera(first);
    if (_renderCamera == deleted) _renderCamera = nullptr;
    // The stored indices follow: the deleted camera's views show camera 0, later cameras moved
    // down by one.
    if (removedIndex >= 0) {
      bool changed = false;
      for (int32_t index : _viewCamIndices) changed = changed || index >= removedIndex;
      if (changed) {
        CArrayAccessor<int32_t> indices(this, __ViewCamIndices);
        for (int32_t& index : indices.Array()) {
          if (index == removedIndex) {
            index = 0;
          } else if (index > removedIndex) {
            --index;
          }
        }
      }
    }
  }
  // Records the remaining cameras' names in the current undo step.
  for (size_t i = 0; i < _cameraList.GetCount(); ++i)
    if (CCameraBase* camera = _cameraList.GetAt(i)) CAccessorBase touch(camera, CDataObject::__Name);
}
