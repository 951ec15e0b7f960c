#pragma once

#include "objectmodel/Colors.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

class COpenGLRenderEngine;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLFunctions_3_3_Core;

// A render host without an application: an OpenGL 3.3 core context on an off-screen surface with an
// 800 x 600 framebuffer standing for the main window, installed as the engine's host. Each test
// gets a fresh engine and shader manager, a pixel projection (x right, y down) and a cleared frame.
class RenderFixture : public testing::Test {
 public:
  static constexpr int Width = 800;
  static constexpr int Height = 600;

 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The host's device pixel ratio as the engine sees it.
  static void SetPixelRatio(int ratio);
  // Whether the test host reports a main window.
  static void SetRenderHostProviderForTest(bool exists);
  // The host's multisample count for off-screen targets.
  static void SetSamples(int samples);
  static QOpenGLFunctions_3_3_Core* GL();
  static unsigned HostFramebuffer();
  // The pixel at (x, y), y counted from the top of a target `targetHeight` rows high, of the
  // framebuffer bound for reading.
  static RGBAi ReadPixel(int x, int y, int targetHeight = Height);
  // The host framebuffer's content, top row first.
  static QImage GrabHost();
  // Sets the engine's projection to window pixels of a w x h target and the view to identity.
  void PixelProjection(int w = Width, int h = Height);

  // Activates a program by its index in the shader manager and sets its matrix uniform from the
  // engine's matrices.
  void Activate(int program);

  COpenGLRenderEngine* _engine = nullptr;
};

// Compares colours exactly, printing both.
testing::AssertionResult SameColor(const RGBAi& expected, const RGBAi& actual);
