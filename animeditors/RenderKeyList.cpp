#include "animeditors/RenderKeyList.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"

namespace {

constexpr unsigned kNameText = 692;  // "Keyframes for currently selected layer"
constexpr int kKeyFontSlot = 3;

}  // namespace

CRenderKeyList::CRenderKeyList(CRenderControl* parent) : CRenderControl(parent, CLocalString(kNameText)) {
  // The key sign sets the scale: its height becomes the key font's line height plus the key top
  // offset; the other signs follow at that scale.
  const CRenderingFont* font = GetKeyFont();
  const int height = CRenderEngine::StackerKeyTopOffset + (font ? font->GetLineHeight() : 0);
  const InterfaceTexture* natural = controlpaint::LoadImage(QStringLiteral("Stack_Key_Sign.png"), 1.f);
  if (!natural || natural->height <= 0 || height <= 0) return;
  const float scale = static_cast<float>(height) / static_cast<float>(natural->height);
  _keySign = controlpaint::LoadImage(QStringLiteral("Stack_Key_Sign.png"), scale);
  _breakdownSign = controlpaint::LoadImage(QStringLiteral("Stack_Breakdown_Sign.png"), scale);
  _spaceSwitchSign = controlpaint::LoadImage(QStringLiteral("Stack_SpSw_Sign.png"), scale);
}

CRenderingFont* CRenderKeyList::GetKeyFont() {
  return CHostServices::GetFont(kKeyFontSlot);
}
