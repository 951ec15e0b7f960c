#pragma once

#include "objectmodel/Colors.h"
#include "render/gltests/RenderFixture.h"
#include "render/tests/AnimEditorScene.h"
#include "tests/support/NamedObject.h"

#include <QString>

class QRectangle;

// The animation editors' rows drawn into the test host on a real context (see AnimEditorScene).
class AnimEditorGL : public RenderFixture, public AnimEditorScene {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Pixels of `image` inside `rect` (inclusive) within 8 per channel of `colour`: the inside of a
  // shape or an image tinted `colour`, whatever filtering did at its edges.
  static int CountNear(const QImage& image, const QRectangle& rect, const RGBAi& colour);
  // The golden image `name` of render/tests/data/golden.
  static QString Golden(const char* name);
};
