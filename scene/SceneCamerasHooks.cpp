// The view layout services that the application core's view commands call through their hooks:
// the camera of the focused view and the layout switch. Installed during static initialisation;
// the installation only stores function pointers.
#include "app/actions/UserActionHooks.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

namespace {

bool Install() {
  UserActionHooks().getFocusedViewCamIndex = [](CDataObject* object) {
    CScene* scene = scenedocument::AsScene(object);
    return scene ? scene->GetFocusedViewCamIndex() : -1;
  };
  UserActionHooks().changeLayout = [](CDataObject* object, unsigned char layout, int cameraIndex) {
    CScene* scene = scenedocument::AsScene(object);
    if (scene && layout <= CScene::LayoutFourViews)
      scene->ChangeLayout(CScene::ELayout(layout), 0, cameraIndex);
  };
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
