#pragma once

#include <QString>

#include <vector>

class InterfaceTexture;

// The icon of a data-object class: an interface image name (empty: no picture) and the texture the
// interface loads for it later. Icons are static objects of the class registrations, made during
// static initialisation; each enters the list of CObjectIconManager, which the interface walks when
// it loads the textures.
class CObjectIcon {
 public:
  explicit CObjectIcon(const QString& name);
  CObjectIcon(const CObjectIcon&) = delete;
  CObjectIcon& operator=(const CObjectIcon&) = delete;

  const QString& GetName() const { return _name; }
  // Null until the interface has loaded the image; owned by the interface's texture cache.
  InterfaceTexture* GetTexture() const { return _texture; }
  void SetTexture(InterfaceTexture* texture) { _texture = texture; }

 private:
  QString _name;
  InterfaceTexture* _texture = nullptr;
};

// The list of every class icon, in creation order (the icons are not owned).
class CObjectIconManager {
 public:
  // Created on first use, so icons can be made during static initialisation in any order.
  static CObjectIconManager* Get();
  static CObjectIconManager* GetOrNot() { return _Instance; }
  static void Release();

  void RegisterObjectIcon(CObjectIcon* icon) { _icons.push_back(icon); }
  const std::vector<CObjectIcon*>& GetIcons() const { return _icons; }

 private:
  CObjectIconManager() = default;
  std::vector<CObjectIcon*> _icons;
  static CObjectIconManager* _Instance;
};
