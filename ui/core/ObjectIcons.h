#pragma once
// Loading the interface textures of the data-object class icons (CObjectIcon, kept by the object
// model): each icon's image "Tree_<name>.png" of the resource folder, scaled to a height. Trees
// that show icons call InitIcons with their row height when they are made; a later call with
// another height replaces every texture (the draw engine caches each scale). GUI thread only.

#include <QString>

class CObjectIcon;
struct InterfaceTexture;

namespace objecticons {

// "Tree_%1.png" with the icon's name in place of %1.
QString ImageName(const QString& iconName);

// Loads `icon`'s texture at `height`; an icon without a name keeps no texture, a missing image
// leaves it null.
void Init(CObjectIcon& icon, unsigned height);
// Init on every registered icon, in registration order.
void InitIcons(unsigned height);

// How an image is loaded at a height: the draw engine's uniformly scaled resource image by default
// (null without a render engine). Tests install a recorder; null restores the default.
using ImageLoader = InterfaceTexture* (*)(const QString& imageName, unsigned height);
void SetImageLoader(ImageLoader loader);

}  // namespace objecticons
