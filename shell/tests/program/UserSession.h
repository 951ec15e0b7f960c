#pragma once
// The running program seen as a user sees it: its main window with the OpenGL host, documents
// opened as a dropped file is, mouse and key events sent to the host widget, commands run as
// their shortcuts run them, and what comes back (the host's picture, the selection, the properties
// window, the dialogs, the cameras of the views). The program itself is started once per process
// by the test main.

#include "objectmodel/ValueTypes.h"
#include "render/Rectangle.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

class CAnimation;
class CAnimStack;
class CAnimTrackMRS;
class CCharacter;
class CCustomControlGL;
class CDataObject;
class CFileObject;
class CBlendshape;
class CMesh;
class CObject3D;
class CRenderControl;
class CScene;
class PomeliaWindow;

// Points print as "(x, y)" in failures.
void PrintTo(const QPoint& point, std::ostream* os);

class UserSession : public testing::Test {
 public:
  // The joints of the written character, root first: a chain standing up from the origin.
  static const QStringList JointNames;
  // The scene's frame rate and the hip's keys: x 0 at frame 0, Stride at frame 10.
  static constexpr uint32_t FrameRate = 25;
  static constexpr float Stride = 12.f;
  // The joints' colour and the colour of the last selected joint.
  static const QRgb JointColour;
  static const QRgb LastSelectedColour;

  // A mesh under `parent`, not skinned: its vertices and its polygons, each the vertex indices of
  // its corners in order. Call inside Edit.
  static CMesh* AddMesh(CDataObject* parent, const QString& name, const std::vector<Vec4f>& vertices,
                        const std::vector<std::vector<uint32_t>>& polygons);
  // A blendshape of `face` named `name` that moves every vertex by `offset`, its largest length
  // `maxLength`, added at the end of the face's targets. Call inside Edit.
  static CBlendshape* AddShape(CMesh* face, const QString& name, const Vec4f& offset, float maxLength);
  // A plane of 5 x 5 vertices at depth `z` under `character`, columns at x0 + dx c, rows at
  // y0 + dy r (vertex 5r + c), skinned wholly to the character's first joint and bound where the
  // joints stand (drawn and picked where the vertices are). Call inside Edit.
  static CMesh* AddSkinnedPlane(CDataObject* character, const QString& name, float x0, float y0, float z,
                                float dx, float dy);
  // A mesh of quads (corner indices into `vertices`) under `character`, skinned and bound as the
  // plane is. Call inside Edit.
  static CMesh* AddSkinnedQuads(CDataObject* character, const QString& name,
                                const std::vector<Vec4f>& vertices,
                                const std::vector<std::array<uint32_t, 4>>& quads);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a scene document `fileName` in the test's folder and answers its path: a scene as a new
  // document makes it, in the interface context `context`, whose perspective camera looks at the
  // character "Walker" from 90 units in front; the character's joint chain JointNames and its
  // current animation "Walk", one layer keyed at frames 0, 10 and 20 in which the hip walks along
  // x. The perspective camera shows in the one view of the single layout, or with `fourViews` in
  // the four-view layout, in another view than the first, which has the focus when it opens.
  QString WriteCharacterDocument(const QString& fileName, int context, bool fourViews = false);
  // Opens `path` as a file dropped on the window is opened; the document, once it is current.
  CFileObject* Open(const QString& path);
  CFileObject* Document() const;
  CScene* Scene() const;
  // The current scene's 3D object named `name`, or null.
  CObject3D* Find(const QString& name) const;
  // The first layer of `character`'s current animation (the written walk layer), or null.
  static CAnimStack* WalkLayerOf(CCharacter* character);
  // The written character's hip, its walk, the walk layer and the hip's track in it, after the
  // walk layer was made the walk's current layer (one command); members past a missing one are null.
  struct WalkLayer {
    CObject3D* hip = nullptr;
    CAnimation* walk = nullptr;
    CAnimStack* layer = nullptr;
    CAnimTrackMRS* track = nullptr;
  };
  WalkLayer MakeWalkLayerCurrent();
  // The times of `layer`'s entries, the closing entry included.
  static std::vector<int32_t> KeyTimes(const CAnimStack* layer);
  // Runs `change` as one command of the program's action manager (one undo step).
  void Edit(const std::function<void()>& change);
  // Runs the registered command `name` without parameters as a shortcut does; false when the
  // program has no such command.
  bool Run(const char* name);
  // Docks the curve editor as a user does in the animation context: F3 (the layout becomes the
  // curve editor's, a frame is drawn), then the Picker that stands over the editor's keys is
  // closed. Fails when the layout did not change; draws no frame after the Picker is closed.
  testing::AssertionResult DockCurveEditor();

  // Input to the host widget. Drags move in steps, as a hand does, past the drag threshold.
  void Press(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Release(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Move(QPoint to, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Two clicks as the window system reports a double click: press, release, double click, release.
  void DoubleClick(QPoint at);
  void Drag(Qt::MouseButton button, QPoint from, QPoint to);
  void Wheel(QPoint at, int delta);
  // Presses and releases `key` with the pointer over the host.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Types `text` into the control that has the keyboard focus, one character per key press.
  void Type(const QString& text);
  // Lets the event loop run for `ms` (render-timer ticks, queued requests).
  static void Wait(int ms);

  // What the user sees. Frame draws the host's next frame and answers it.
  QImage Frame();
  // The window pixel of a world point through the camera of view `view` of the current layout as
  // last drawn (-1: the focused view).
  QPoint OnScreen(const Vec3f& world, int view = -1) const;
  // The window pixel of the named object's drawn position as last drawn.
  QPoint ScreenOf(const QString& name, int view = -1) const;
  // The point at fractions (fx, fy) of the rectangle of view `view` of the current layout.
  QPoint InView(int view, float fx, float fy) const;
  // A point within `area`'s window rectangle where the interface pick finds `control`, a few pixels
  // inside it; (-1, -1) when it is found nowhere.
  QPoint PointOn(const CRenderControl* area, const CRenderControl* control);
  // A point on the document tab `index` of the tab bar (found by picking along the bar), or
  // (-1, -1).
  QPoint TabOf(unsigned index);
  // The index of the focused view, -1 when none.
  int FocusedView() const;
  // The index of the view of the current layout that shows the camera named `camera`, or -1.
  int ViewShowing(const QString& camera) const;
  // Whether the view `view` of the current layout is outlined (a light frame on its left edge).
  bool Outlined(const QImage& frame, int view) const;
  // Whether a pixel of `colour` (within a few levels) lies within `radius` pixels of `at`.
  static bool ColourNear(const QImage& frame, QPoint at, QRgb colour, int radius = 8);
  // The names of the selected objects of the current scene in selection order, ", " between them.
  std::string Selected() const;
  // The name the properties window shows (its name field), empty when it shows none.
  std::string PropertiesShownName() const;
  // The properties window's rectangle in the host; empty when it is not open.
  QRectangle PropertiesRect() const;
  // The view matrix of the camera of view `view` (-1: the focused view) as last drawn.
  Mat4f ViewMatrix(int view = -1) const;

  PomeliaWindow* _window = nullptr;
  // The buttons held by the events sent so far.
  Qt::MouseButtons _held = Qt::NoButton;
  CCustomControlGL* _host = nullptr;
  QString _folder;
};
