// The camera's name in the lower left corner of a view, painted by the view's camera button.

#include "scene/PomeliaView.h"

#include "objectmodel/Atom.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "scene/CameraBase.h"
#include "ui/core/HostServices.h"

namespace {

// The interface's text font slot.
constexpr int kTextFont = 3;
const RGBAi kNameColor{128, 128, 128, 255};
const RGBAi kHighlightedNameColor{210, 210, 210, 255};

}  // namespace

void CPomeliaView::DrawCameraName(bool highlighted) {
  CRenderingFont* font = CHostServices::GetFont(kTextFont);
  if (!m_camera || !font || !CRenderEngine::GetOrNot()) return;
  int x = 0;
  int y = 0;
  ComputeOffsets(x, y);
  font->PaintText(m_camera->GetName().GetName(),
                  x + m_rect.left + CRenderEngine::CameraViewOffset + CRenderEngine::CameraViewWidth,
                  y + 1 + m_rect.bottom - CRenderEngine::CameraViewOffset - CRenderEngine::CameraViewHeight,
                  highlighted ? kHighlightedNameColor : kNameColor);
}
