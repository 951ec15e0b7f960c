#pragma once

#include "mesh/Polygon.h"
#include "objectmodel/Colors.h"
#include "objectmodel/ValueTypes.h"
#include "scene/PomeliaView.h"

#include <QPoint>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

class CBlendshapeFaceController;
class CCamera;
class CCameraOrtho;
class CCharacter;
class CJoint;
class CMesh;
class CSkinWorkshopPreferences;
struct InterfaceTexture;

// The back end of the weight brush and of the blendshape-zone brush: a view of its own, one per
// process, that takes the rectangle and the camera of the view under the mouse before each step.
// A step (Do) finds what lies under the brush circle, on the front faces only or through the whole
// mesh, and moves skin weights of the paint joint toward a target (add, aim, smooth), or adds and
// removes interactive faces of the selected blendshape face controller. The GL host also draws its
// mesh picking pass through this view. The brush "scanner" only reports the first vertex under a
// small circle.
//
// All of it runs on the GUI thread with the GL context current; a stroke is one undo step, which
// the paint tool closes at the button's release.
class CPomeliaViewPainter : public CPomeliaView {
 public:
  enum EActionPaintMode { PaintAdd = 0, PaintAim = 1, PaintSmooth = 2, PaintSelect = 3 };
  // A vertex's target weight in the current stroke: whether the brush reached it yet, and the
  // target.
  using PaintTarget = std::pair<bool, float>;

  // The brush pictures (texture identifiers, 0 until the interface images load) and colours the
  // paint tool draws the brush with.
  static unsigned _sBrushResizeTexId;
  static unsigned _sBrushAddActionTexId;
  static unsigned _sBrushAimActionTexId;
  static unsigned _sBrushSmoothActionTexId;
  static unsigned _sBrushSelectActionTexId;
  static unsigned _sBrushSelectAddActionTexId;
  static unsigned _sBrushSelectRemoveActionTexId;
  static unsigned _sBrushHardTexId;
  static unsigned _sBrushDiffuseTexId;
  static unsigned _sBrushCenter;
  static unsigned _sBrushBorder;
  static unsigned _sScanner;
  static RGBAi _sBrushColorHard;
  static RGBAi _sBrushColorDiffuse;
  static QPoint _sBrushResizeTexOffset;
  // The scanner's circle radius, in pixels, and its square.
  static constexpr int _sScannerPrecisionInPix = 4;
  static constexpr int _sScannerPrecisionInPix2 = 16;
  // The last scan's result: the mesh and vertex found, or null and -1.
  static CMesh* _sScannedMesh;
  static int _sScannedMeshVertexIndex;

  // The painter, made on first use.
  static CPomeliaViewPainter* Get();

  // Loads the brush pictures into the statics above (the render engine must exist); once.
  static void LoadBrushImages();
  // The loaded brush picture whose texture identifier is `textureId` (one of the statics above),
  // or null.
  static const InterfaceTexture* BrushTexture(unsigned textureId);
  // Draws the brush over the window `window` (window pixels) at `centre` with `radius`: its inside
  // in the brush colour (hard or soft falloff), its rim, its centre dot and the icon of paint mode
  // `mode` (EActionPaintMode; `alt` the alternative action) beside the circle. While scanning only
  // the scanner's picture is drawn.
  static void DrawBrush(const QRectangle& window, const QPoint& centre, int radius, int mode, bool hard,
                        bool alt, bool scanning);

  // Shows the view under the mouse through `camera` (the view's own camera); returns it.
  CCameraBase* UpdateCam(CCameraBase* camera);
  // Follows the view under `point` of the painter's scene: its index (the host's picking data go
  // stale when it changes), rectangle and camera. False, changing nothing, when no view lies
  // there.
  bool UpdateView(const QPoint& point);

  // One brush step at the cursor of the GL host; true when something changed or was found.
  bool Do(bool scanning);
  // One brush step at `point` (the host's widget coordinates).
  bool DoAt(bool scanning, QPoint point);
  // Forgets the targets of the stroke (the paint tool calls it at each press and release).
  void ClearPaintTargetsMap();
  // The neighbour lists of every vertex of every mesh of the scene, for smoothing.
  void ComputeConnArraysMapForSmooth();

  // The matrix from camera space to the painter rectangle's pixels for the view under `point`:
  // pixel matrix x projection x view matrix of that view's camera. False without such a view.
  bool ComputeCamProjViewMatrix(Mat4f& out, const QPoint& point);
  // The joint to paint: the workshop list's joint that is the last selected object, with its
  // character and its index in the character's "JointArray". False when no listed joint is the
  // last selected object, or it has no character or index.
  bool RetrieveObjectStuff(CJoint*& joint, uint32_t& jointIndex, CCharacter*& character);

  // The brush walks, over every vertex (front and back) or over the front faces the picking data
  // show under the brush (front only). `point` and `radius` are in the painter rectangle's pixels.
  bool DoFrontAndBack(bool scanning, const QPoint& point, int radius, int radius2, CCharacter* character,
                      CJoint* joint, uint32_t jointIndex, const Mat4f& matrix);
  bool DoFrontOnly(bool scanning, const QPoint& point, int radius, int radius2, CCharacter* character,
                   CJoint* joint, uint32_t jointIndex, const Mat4f& matrix, const QRectangle& pickRect);
  bool DoBlendshapesFrontAndBack(bool scanning, const QPoint& point, int radius, CCharacter* character,
                                 CBlendshapeFaceController* controller, unsigned click, const Mat4f& matrix);
  bool DoBlendshapesFrontOnly(bool scanning, const QPoint& point, int radius, CCharacter* character,
                              CBlendshapeFaceController* controller, unsigned click, const Mat4f& matrix,
                              const QRectangle& pickRect);

  // Whether the brush circle (centre `centre` in the view rectangle's pixels, `radius`) touches
  // polygon `polygon` of `mesh` projected by `matrix`. Front only, a touching corner also needs its
  // polygon to show near it in the id buffer `ids` of `pickRect` (`origin`: the view rectangle's
  // origin in buffer pixels; `pickedPolygon`: the polygon as the buffer names it).
  static bool IsBrushUnderPolygon(bool frontAndBack, uint32_t polygon, const std::vector<CPolygon>& polygons,
                                  const std::vector<uint32_t>& vertexIndices,
                                  const std::vector<Vec4f>& positions, const Mat4f& matrix, int radius,
                                  const QPoint& centre, CMesh* mesh, const QRectangle& pickRect,
                                  const QPoint& origin, const std::vector<unsigned>* ids,
                                  const PickList* picks, uint32_t pickedPolygon);

  // Paints `mesh` when a vertex lies under the brush and the mesh is not a locked skin.
  bool DoMesh(bool anyUnderBrush, CMesh* mesh, const std::vector<Vec4f>& positions,
              const std::vector<bool>& bits, const std::vector<float>& distanceFactors, CCharacter* character,
              CJoint* joint, uint32_t jointIndex);
  // Moves the paint joint's weight of every vertex set in `bits` toward its target of the stroke,
  // the other weights following (one undoable write of the mesh's active weights).
  void AddOrAimOrSmooth(int mode, bool remove, CMesh* mesh, const std::vector<Vec4f>& positions,
                        const std::vector<bool>& bits, const std::vector<float>& distanceFactors,
                        CCharacter* character, CJoint* joint, uint32_t jointIndex);
  // The mesh's stroke targets, one per vertex, made on first use.
  std::vector<PaintTarget>& RetrieveInsertPaintTargets(CMesh* mesh);
  // The mean weight for joint `jointIndex` of the vertex and its neighbours.
  float ComputeSmoothTarget(CMesh* mesh, uint32_t vertex, float weight, uint32_t jointIndex);
  // The soft brush's share at `distanceFactor` (0 at the centre, 1 on the rim).
  static float GetDiffuseBrushFactor(float distanceFactor);

  // The brush radius in the painter rectangle's pixels: the scanner's circle, or the brush size of
  // `factor` for a window `clientHeight` high; a quarter of it (at least 1) when the picking data,
  // at a quarter of the resolution, decide what is in front.
  static int BrushRadius(bool scanning, bool frontAndBack, float factor, int clientHeight);

  // ---- Mesh picking data (the host's id buffer, at a quarter of the window's resolution) ----
  // Draws the meshes of the painter's view in pick colours from `pickId` on into the bound target,
  // at a quarter of the view's size, and keeps the pass's pick list.
  void DrawPick(unsigned& pickId);
  const PickList& GetPickList() const { return m_pickList; }
  // The polygon of `mesh` (any mesh when null) that identifier `id` names into `polygons` (a
  // mesh's element i is its polygon i, or its i-th shown polygon while vertices are hidden).
  static void ComputeMeshPickingData2PrimIndices(unsigned id, const PickList& picks,
                                                 std::map<CMesh*, std::set<uint32_t>>& polygons, CMesh* mesh);
  // The same for every pixel of `rect` (inclusive, buffer pixels) that lies in the buffer.
  static void ComputeMeshPickingData2PrimIndicesRectangle(
      const QRectangle& rect, const QRectangle& bufferRect, const std::vector<unsigned>& ids,
      const PickList& picks, std::map<CMesh*, std::set<uint32_t>>& polygons, CMesh* mesh);
  // Whether polygon `polygon` of `mesh` shows nowhere in the 11 x 11 pixels round `pixel`.
  static bool VertexIsHidden(const QPoint& pixel, const QRectangle& bufferRect, const CMesh* mesh,
                             uint32_t polygon, const std::vector<unsigned>& ids, const PickList& picks);

  int m_paintViewIndex = -1;
  std::map<CMesh*, std::vector<PaintTarget>> m_paintTargets;
  std::map<CMesh*, std::vector<std::vector<uint32_t>>> m_smoothConnections;

 private:
  CPomeliaViewPainter();

  // The stroke's settings of the current step.
  const CSkinWorkshopPreferences* Preferences() const;
  // The host's id buffer, its rectangle, and the painter's rectangle origin in buffer pixels.
  bool ReadPickingData(std::vector<unsigned>& ids, QRectangle& bufferRect) const;
  // Marks the host's picking data stale after weights changed.
  static void InvalidateHostPicking();

  PickList m_pickList;
};
