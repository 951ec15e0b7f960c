/*
 * Turns an icon's name into an image name and stores the texture that the current loader returns
 * for it. The loader is a replaceable function pointer, so Init works the same with the draw
 * engine or a substitute.
 */
#include "ui/core/ObjectIcons.h"

#include "objectmodel/ObjectIcon.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"

namespace objecticons {

namespace {

InterfaceTexture* DrawEngineImage(const QString& imageName, unsigned height) {
  // Checked first so that the draw engine is not requested when there is no render engine.
  if (!CRenderEngine::GetOrNot()) return nullptr;
  return CInterfaceDrawEngine::Get()->GetInterfaceTextureResizeY(imageName, static_cast<int>(height),
                                                                 nullptr);
}

ImageLoader s_loader = &DrawEngineImage;

}  // namespace

QString ImageName(const QString& iconName) {
  return QStringLiteral("Tree_%1.png").arg(iconName);
}

void Init(CObjectIcon& icon, unsigned height) {
  if (icon.GetName().isEmpty()) return;
  icon.SetTexture(s_loader(ImageName(icon.GetName()), height));
}

void InitIcons(unsigned height) {
  for (CObjectIcon* icon : CObjectIconManager::Get()->GetIcons()) Init(*icon, height);
}

void SetImageLoader(ImageLoader loader) {
  s_loader = loader ? loader : &DrawEngineImage;
}

}  // namespace objecticons
