// The painter's part in the GL host's whole-view picking and in the dialog manager's document
// changes: the painter follows the view under the mouse, draws the mesh picking pass and paints in
// the current document's scene.

#include "scene/SceneDocument.h"
#include "ui/core/GLHostHooks.h"
#include "ui/dialogs/DialogManager.h"
#include "views/PomeliaViewPainter.h"

namespace {

bool Install() {
  GLHostHooks().updatePainterView = [](QPoint point) { CPomeliaViewPainter::Get()->UpdateView(point); };
  GLHostHooks().drawViewPick = [](unsigned& pickId) { CPomeliaViewPainter::Get()->DrawPick(pickId); };
  DialogManagerHooks().setPainterScene = [](CDataObject* scene) {
    CPomeliaViewPainter* painter = CPomeliaViewPainter::Get();
    painter->m_scene = scenedocument::AsScene(scene);
    painter->m_paintViewIndex = -1;
    painter->ClearPaintTargetsMap();
    painter->m_smoothConnections.clear();
  };
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
