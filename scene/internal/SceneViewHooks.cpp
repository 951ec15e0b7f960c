// Connects the GL host's per-frame drawing, focus and picking calls to the current document's
// scene.

#include "scene/Transform.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/internal/ViewBackgrounds.h"
#include "ui/core/GLHostHooks.h"

namespace {

CScene* CurrentScene() {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CDataObject* scene = workspace ? workspace->GetCurrentSceneObject() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

bool Install() {
  CGLHostHooks& host = GLHostHooks();
  // The view rectangles, the gizmo, the frame the views draw written as the document's render frame, the
  // drawing transforms of the whole document and the audio of the frame.
  host.prepareFrame = [](int frame) {
    CScene* scene = CurrentScene();
    if (!scene) return;
    scene->OnSize();
    ReportViewsOwnBackgrounds(*scene);
    scene->MakeManipulator();
    if (CFileObject* document = scene->GetFileRoot()) document->SetCurrentFrame(frame);
    CPomeliaView::ComputeRenderGTTs(scene, Transform(), false, false);
    scene->RenderAudio();
  };
  host.renderViews = [](CTextureContext* focused, CTextureContext* other) {
    if (CScene* scene = CurrentScene()) scene->RenderViews(focused, other);
  };
  host.drawViewFrames = [] {
    if (CScene* scene = CurrentScene()) scene->DrawViewFrames();
  };
  host.drawTool = [](bool overInterface, int mode, bool cameraManipulating, bool pressHitMesh,
                     bool longClick) {
    if (CScene* scene = CurrentScene())
      scene->DrawTool(overInterface, mode, cameraManipulating, pressHitMesh, longClick);
  };
  host.updateFocusedViewStatus = [](unsigned flags, QPoint point) {
    CScene* scene = CurrentScene();
    return scene && scene->UpdateFocusedViewStatus(flags, point);
  };
  host.isViewUnder = [](QPoint point) {
    CScene* scene = CurrentScene();
    int index = -1;
    return scene && scene->IsInViews(point, index);
  };
  host.releaseSceneResources = [] { CPomeliaView::ReleaseGLResources(); };
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
