#pragma once

#include "render/gltests/RenderFixture.h"
#include "scene/PomeliaView.h"

#include "objectmodel/FileObject.h"
#include "objectmodel/ObjectModelHooks.h"
#include "objectmodel/ValueTypes.h"

#include <QPoint>

#include <utility>

class CCameraBase;
class CDataObject;
class CObject3D;
class CScene;

// A scene document drawn in one view over the whole render target: the drawing tests of objects
// that a view shows. Each test gets a new document holding a scene; the fixture answers the
// selection queries of drawing from Select (nothing selected at first), and its view shows the
// camera given to Look.
class SceneViewGL : public RenderFixture {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The view shows the scene through `camera`, whose matrices are computed for the target's size.
  void Look(CCameraBase* camera);
  // `object` alone is selected, and last selected (null: nothing is).
  static void Select(const CDataObject* object);

  // The window pixel of a world point through the view's camera.
  QPoint Screen(const Vec3f& world) const;
  // The object and element under the window pixel after the view's pick walk from identifier 1;
  // the walk's list into `walked` when given.
  std::pair<CObject3D*, unsigned> PickAt(const QPoint& point, PickList* walked = nullptr);
  // Colours equal within `tolerance` levels per channel (alpha ignored).
  static bool Near(const RGBAi& a, const RGBAi& b, int tolerance = 2);

  CFileObject* _document = nullptr;
  CScene* _scene = nullptr;
  CPomeliaView _view{0, QRectangle(), nullptr, -1};

 private:
  CObjectModelHooks _savedHooks;
};
