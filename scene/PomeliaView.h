#pragma once

#include "render/Rectangle.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <unordered_map>
#include <utility>
#include <vector>

class CAnimation;
class CAnimStack;
class CCameraBase;
class CCameraTargetButton;
class CCameraViewButton;
class CCharacter;
class CDataObject;
class CElementPredicate;
class CImg;
class CObject3D;
class CObjectPredicate;
class CScene;
struct RGBAi;
struct Transform;

// A 3D object listed for a transform computation, with the object it is placed relative to.
struct ObjectAndItsSpaceAndCharacterStruct {
  CObject3D* object = nullptr;
  // Its parent, or its space-switch target at the frame; null at the top of the scene.
  CObject3D* space = nullptr;
  // The nearest character at or above the object; null outside characters.
  CCharacter* character = nullptr;
};

// (object, end identifier) pairs of a pick pass, in drawing order: an object owns the identifiers
// from the previous pair's end (1 for the first pair) up to its own end minus 1.
using PickList = std::vector<std::pair<CObject3D*, unsigned>>;

// One viewport of a view layout of the scene: its index in the layout, its rectangle in window
// pixels, the camera it shows and whether it holds its layout's focus. Views are plain values the
// scene keeps by value in its layouts and copies freely; the scene and the camera are not owned.
//
// Drawing and picking run on the GUI thread with the host's OpenGL context current.
class CPomeliaView {
 public:
  // The switches of the render manager's pass flags that object renderers read.
  enum EPassSwitch {
    SwitchUnlit = 0,
    SwitchNoWireGhosts = 1,
    SwitchNoGhosts = 2,
    SwitchGhostsOnly = 3,
    SwitchLayerFilterSet = 4,
    SwitchLayerFilterClear = 5,
  };
  // "RenderFlags" bits of a camera that choose the drawing sequence.
  enum : unsigned {
    RenderGrid = 0x20,
    RenderTextured = 0x1000,
    RenderUntextured = 0x2000,
    RenderWireframe = 0x4000,
    RenderUnlit = 0x8000,
    RenderLegacy = 0x10000,
  };
  // Class registration flags read by the hierarchy walks: drawn and picked after everything else,
  // and pickable in a pass that picks only such classes.
  enum : unsigned { ClassOnTop = 0x40, ClassFlagPickable = 0x80 };

  // One step of a view's object drawing: an object pass over the hierarchy (`pass` >= 0, with the
  // switches `switches`, bit i for EPassSwitch i), or one of the in-between operations.
  struct PassStep {
    enum EKind { ObjectPass, Grid, ClearDepth, MaskNone, MaskColor, GridDepthOnly } kind = ObjectPass;
    int pass = 0;
    unsigned switches = 0;
  };

  // Stores index, rectangle and scene; shows the scene's "CameraList" entry `cameraIndex` (none
  // for -1, or when the scene is null or has no such entry).
  CPomeliaView(unsigned viewIndex, const QRectangle& rect, CScene* scene, int cameraIndex);
  CPomeliaView(const CPomeliaView&) = default;
  CPomeliaView& operator=(const CPomeliaView&) = default;
  virtual ~CPomeliaView();

  // Shows the scene's "CameraList" entry `index`; an index outside the list shows no camera.
  void ChangeCamera(int index);
  void ChangeCamera(CCameraBase* camera) { m_camera = camera; }

  // Draws the scene through the camera into the view's rectangle: the object passes the camera's
  // "RenderFlags" choose, then the objects drawn on top. Needs a camera; without one it only sets
  // the pixel matrices.
  void Render();
  // The outline of the view's rectangle in `color`.
  void DrawFrame(const RGBAi& color) const;
  // Layout 1 (two views) and view 0.
  bool IsTwoViewsLayoutLargeView() const;
  // Layout 0, or layout 1 and view 0.
  bool IsFullscreen() const;
  // The offsets of the view's corner items: the main window's full-size offsets for the only view
  // or the large view of the two-view layout when the camera does not keep its ratio, else 0.
  void ComputeOffsets(int& x, int& y) const;
  // The square of the axis tripod in the view's lower left corner, in window pixels.
  QRectangle TripodRect() const;
  // The camera's name in the view's lower left corner with the host's text font, light grey when
  // `highlighted` (the pointer is over it), grey otherwise; window pixels.
  void DrawCameraName(bool highlighted);
  // Points m_cameraTargetButton and m_cameraViewButton at the heads-up buttons of view slot
  // (`layout`, m_viewIndex), made when the GL host has none yet, and places them over the view.
  void AttachHeadsUpButtons(int layout);

  // Draws the visible meshes alone through the camera into the view's rectangle.
  void RenderMeshesOnly();
  // Draws the meshes of `scene` through the camera placed at `matrix` with the target distance
  // `distance` into an off-screen target of 1024 x 1024 pixels and gives them to `image` (RGBA,
  // rows bottom-up); the camera gets its placement back. With `save` the pixels also go to
  // "screenshot.png" in the application's temporary folder. The view keeps the 1024 x 1024
  // rectangle. Nothing without a main window or a camera.
  void GetImgFromView(CImg& image, CScene* scene, const glm::mat4& matrix, float distance, bool save);

  // Draws the view's pickable objects with consecutive identifiers from `pickId` on into the bound
  // target, appending (object, end identifier) per object that used identifiers and advancing
  // `pickId`. Objects on top are drawn last and get the higher identifiers. `flagClassOnly` picks
  // only classes flagged ClassFlagPickable, otherwise every object that can be selected. Both
  // predicates may be null (accept all). An empty rectangle or no camera picks nothing.
  void ViewPick(PickList& picks, unsigned& pickId, bool flagClassOnly, const CObjectPredicate* objects,
                const CElementPredicate* elements);
  // The pick walk below `object` (see ViewPick) for objects whose on-top class flag equals `onTop`.
  // A hidden object is skipped but not its children; a background object (0x200) is skipped too,
  // and a background character with everything below it.
  static void HierarchyRenderPick(PickList& picks, CDataObject* object, unsigned& pickId, bool flagClassOnly,
                                  const CObjectPredicate* objects, const CElementPredicate* elements,
                                  bool onTop);
  // Draws every shown 3D object below and including `object` whose on-top class flag equals
  // `onTop`, each with its drawing matrix on the world matrix. A hidden parent does not hide its
  // children.
  static void HierarchyRender(CDataObject* object, bool onTop);
  // Draws every visible mesh below and including `object`, each with its drawing matrix on the world
  // matrix. A hidden parent does not hide its children.
  static void HierarchyRenderMeshes(CDataObject* object);

  // The matrix of a w x h pixel area: x to the right, y downwards, origin at the top left.
  static glm::mat4 PixelMatrix(int w, int h);

  // Frees what the views keep in the current OpenGL context: the view renderer and the interface's
  // 3D meshes (views/ViewGLResources.cpp). The GL host calls it when its context goes.
  static void ReleaseGLResources();

  // The drawing sequence for the camera render flags `flags`.
  static std::vector<PassStep> ComputePassSteps(unsigned flags);

  // Refreshes the drawing transforms of `root` and everything below it: every object is placed
  // from its space's drawing transform (the identity without a space; `given` for every object
  // with a space when `useGiven` is set), spaces before the objects that use them. `checkOnly`
  // places nothing and only tells whether all could be placed. False when a pass placed nothing
  // more (spaces that depend on each other); those objects keep their previous transforms.
  static bool ComputeRenderGTTs(CDataObject* root, const Transform& given, bool checkOnly, bool useGiven);

  // The drawing transforms placed so far by a refresh, by object.
  using PlacedTransforms = std::unordered_map<CObject3D*, Transform>;
  // One placement pass over `list`, in order: an entry without a space is placed from the identity,
  // one whose space is in `placed` (any entry with a space when `useGiven` is set) from that
  // space's transform (from `given`), and enters `placed`; `checkOnly` enters it without changing
  // the object. The entries that could not be placed stay in `list`, in order.
  static void ComputeInvalidObjectsRenderGTTs(std::vector<ObjectAndItsSpaceAndCharacterStruct>& list,
                                              PlacedTransforms& placed, const Transform& given,
                                              bool checkOnly, bool useGiven);

  // Appends every 3D object below root (depth first, parents before children; children that are
  // not 3D objects are skipped with their subtrees) with its space and its character. A character
  // met on the way becomes the character of itself and its descendants, and stacks is refilled
  // with the stacks that give the spaces below it: those of animation when restrictToCharacter is
  // set and the character owns it, else those of the character's current animation (empty when it
  // has none). With restrictToCharacter set, a space belonging to another character is replaced
  // by the object's parent. stacks is a work vector the caller keeps between calls.
  static void RecFillInvalidObjects(CDataObject* root,
                                    std::vector<ObjectAndItsSpaceAndCharacterStruct>& objects,
                                    std::vector<const CAnimStack*>& stacks, int frame, CCharacter* character,
                                    bool restrictToCharacter, CAnimation* animation);

  // A cursor request of a view for the GL host's cursor list: `mode` chooses the cursor (0 the
  // standard one, 1 and 2 the selection cursors of the animation and the rigging context, 3 the
  // camera cursors) and `kind` its precedence (0: no request).
  struct CursorRequest {
    int mode = 0;
    int kind = 0;
  };
  // The cursor request of this view while the pointer is over it: `viewManipMode` is the host's
  // navigation mode (0 none), `cameraMoved` whether a navigation drag moved the camera,
  // `meshUnderMouse` whether the press hit a mesh and `longClick` whether a long press fired. In a
  // rectangle, lasso or ring picking mode it asks for the selection cursor (mode 2 in the rigging
  // context, 1 in the animation context) and sets `selectionCursor`; while the camera moves or a
  // long press navigates, and while the navigation shortcut is held, the camera cursor (mode 3);
  // otherwise no request. The kind of a request is `cameraMoved` + 1.
  CursorRequest DrawCamManipTool(int viewManipMode, bool cameraMoved, bool meshUnderMouse, bool longClick,
                                 bool& selectionCursor) const;

  // The ground grid's segments in grid units, as point pairs (a, b) of the grid plane, one list per
  // colour. `n` is the number of units across (even), `unit` the subdivisions per unit; the
  // direction triangle breaks the far edge line and lengthens the central line when asked.
  // `groundOnly` keeps the central lines alone.
  struct GridLines {
    std::vector<glm::vec2> subdivision;
    std::vector<glm::vec2> edge;
    std::vector<glm::vec2> central;
  };
  static GridLines BuildGridLines(unsigned n, unsigned unit, bool directionTriangle, bool groundOnly);
  // Whether a dragged object at drawing position `position` lies on the YZ snap plane (x within
  // 0.005 of 0, yet away from the origin) and whether it sits at the origin, which lights the
  // grid's central lines instead.
  static bool OnYZSnapPlane(const glm::vec3& position);
  static bool AtGridOrigin(const glm::vec3& position);
  // The ground grid through the camera's grid matrix, in the scene's unit and subdivisions; nothing
  // when the camera shows none.
  void DrawGrid();
  // The square of the plane x = 0, while a creation drag holds an object on it in a pose edit of
  // the current character and the focused view shows its grid.
  void DrawYZSnapPlane();
  // Whether DrawYZSnapPlane draws now.
  bool ShowsYZSnapPlane() const;

  // The object a creation tool is dragging (null when none); the grid reads it.
  static void SetCurrentlyManipulatedObject(CObject3D* object) { m_manipulatedObject = object; }
  static CObject3D* m_manipulatedObject;

  unsigned m_viewIndex = 0;
  QRectangle m_rect;
  CScene* m_scene = nullptr;
  CCameraBase* m_camera = nullptr;
  // The camera's projection at the last render or pick.
  glm::mat4 m_projMatrix{1.f};
  bool m_focused = false;
  // The view's heads-up buttons (children of the GL host's root control, not owned); null until
  // the view is laid out or drawn under a GL host.
  CCameraTargetButton* m_cameraTargetButton = nullptr;
  CCameraViewButton* m_cameraViewButton = nullptr;

 private:
  // Render manager viewport := the rectangle; the camera's set-up (rendering or picking variant)
  // and its projection copied. False when there is nothing to draw into.
  bool SetupCamera(bool rendering);
  // Whether the view draws the axis tripod with the camera render flags `flags`: not for the older
  // documents' flag, not without a camera, and not while the main window hides its heads-up items.
  bool ShowsTripod(unsigned flags) const;
  // The camera's axes in the tripod's square: x red, y green, z blue.
  void DrawAxisTripod();
  // RenderMeshesOnly with the viewport scaled by the host's pixel ratio or not (off-screen).
  void RenderMeshes(bool scaleByPixelRatio);
};
