#pragma once

#include "objectmodel/RefOwner.h"
#include "objectmodel/RefProxy.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "render/Rectangle.h"
#include "ui/core/RenderControl.h"

#include <QPointF>
#include <glm/mat4x4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CAnimation;
class CAnimStack;
class CAnimTrackBase;
class CDataObject;
class CScene;
class CTimelineDialog;
struct InterfaceTexture;

// The curve editor: one control over the views (or inside the third view of the "two views and
// curve editor" layout) that draws the curves of the tracks of the selected objects in the current
// layer of the current animation, and lets the user select curves, keys and tangent handles, move
// and scale key values, turn tangents, and frame, zoom and pan the value axis. The horizontal axis
// is the time bar's (a frame sits at the x where the time bar draws it); the vertical axis is the
// value window the animation stores ("CurveboardInfo").
//
// The curves are sampled once per frame into a cache when the control is refreshed while its cache
// is marked dirty and it is shown; painting and picking read the cache only. Unselected curves are
// drawn half transparent in the viewport pass (behind the views, or in front of them with the
// "DrawCurveFront" preference), curves that carry a selection in the normal pass. Every edit runs a
// command of the action manager; only the value window and the channel filter are written directly
// through accessors. GUI thread only.
class CCurveboard : public CRenderControl, public CRefOwner {
 public:
  // Name of the control (empty text).
  enum : unsigned { NameText = 185 };
  // Text identifiers of the time bar's curve buttons that OnMenuButtonClicked answers.
  enum : unsigned {
    TextFrameFullAnimation = 707,
    TextFrameKeyRange = 708,
    TextAutoIKTangents = 710,
    TextLinearTangents = 712,
    TextSplineTangents = 719,
    TextAutoTangents = 720,
    TextClampedTangents = 721,
    TextSteppedTangents = 722,
  };
  // The time bar window and its play button, children of the control's parent named by these texts.
  enum : unsigned { TimelineWindowText = 723, PlayButtonText = 716 };
  // The value window of an animation that was never framed has this low end.
  static constexpr float NeverFramed = -3.4028235e38f;
  // Bounds of one zoom step's factor.
  static constexpr float MinZoomFactor = 1e-5f;
  static constexpr float MaxZoomFactor = 1e6f;
  // Pick identifiers per track: 16 curves, and three elements per key and curve.
  static constexpr unsigned ChannelSlots = 16;
  // Drag kinds.
  enum EDragKind : int {
    DragNone = -1,
    DragInTangent = 0,
    DragKey = 1,
    DragOutTangent = 2,
    DragScale = 3,
    DragCurve = 4,
  };
  // Mouse flags of the host.
  enum : unsigned {
    MouseLeft = 0x1,
    MouseRight = 0x2,
    MouseShift = 0x4,
    MouseControl = 0x8,
    MouseMiddle = 0x10
  };
  // Navigation modes the host reports for the Shift-navigation over the views.
  enum : int { NavLeft = 1, NavPan = 2, NavZoom = 3 };

  // The curves of one shown track, sampled when the cache was built: with n the number of channels
  // of `channelMask` (ascending bits), the value of channel slot c at frame s (from the layer's first
  // time) is values[s * n + c]; the tangents of key k are inTangents / outTangents[k * n + c].
  struct CurveCache {
    uint32_t channelMask = 0;
    unsigned channelCount = 0;
    std::vector<float> values;
    std::vector<float> inTangents;
    std::vector<float> outTangents;
    // Frames sampled per channel.
    size_t GetSampleCount() const { return channelCount ? values.size() / channelCount : 0; }
    // The slot of `channel` among the channels of the mask, or -1.
    int SlotOf(unsigned channel) const;
  };

  // A relative pick identifier read back: the zero line, a curve, or a key element.
  struct PickElement {
    enum EKind { None, ZeroLine, Curve, KeyElement } kind = None;
    int track = -1;    // shown track index
    int channel = -1;  // channel 0-15
    int key = -1;      // key index (key elements)
    int element = -1;  // 0 incoming handle, 1 key, 2 outgoing handle (key elements)
  };

  // The mapping of (time, value) to window pixels: x = sx t + tx, y = sy v + ty.
  struct Mapping {
    float sx = 1.f, tx = 0.f, sy = -1.f, ty = 0.f;
    float TimeToX(float t) const { return sx * t + tx; }
    float ValueToY(float v) const { return sy * v + ty; }
    float YToValue(float y) const { return (y - ty) / sy; }
    float XToTime(float x) const { return (x - tx) / sx; }
  };

  explicit CCurveboard(CRenderControl* parent);
  ~CCurveboard() override;
  // The curve editor of the GL host (the last one made and still alive), or null.
  static CCurveboard* GetInstance() { return _sInstance; }

  // ---- Pure steps (tested alone) ----
  // The vertical mapping of the value window [min, max]. Full area: `fullHeight` is the host's
  // usable height (85 % of the play button's top); docked: the view rectangle `view` decides.
  static void ComputeVerticalMapping(float min, float max, int fullHeight, bool docked,
                                     const QRectangle& view, float& sy, float& ty);
  // The new value window after zooming [min, max] by `factor` (clamped to the zoom bounds) around
  // `pivot`: the pivot keeps its place.
  static void ZoomWindow(float pivot, float min, float max, float factor, float& newMin, float& newMax);
  // Framing of values [lo, hi] (lo > hi: nothing to frame) into the window [min, max] in place.
  static void FrameWindow(float lo, float hi, float& min, float& max);
  // Decodes a relative pick identifier for `trackCount` tracks and `keyCount` keys.
  static PickElement DecodePickId(unsigned id, int trackCount, int keyCount);
  // The size of the pick block for `trackCount` tracks and `keyCount` keys (0 without track).
  static unsigned PickBlockSize(int trackCount, int keyCount);
  // Components r, g, b of b × f + a × (1 − f), truncated; alpha of a.
  static RGBAi BlendColor(const RGBAi& a, const RGBAi& b, float f);
  // The colour of a channel's curve.
  static RGBAi GetChannelColor(unsigned channel);

  // ---- State ----
  // Whether any track selection of `scene` has any bit set.
  static bool IsAnythingSelected(CScene* scene);
  CScene* GetScene() const;
  CAnimation* GetAnimation() const;
  CAnimStack* GetStack() const;
  // The shown tracks and their caches, in the layer's track order.
  const CReferenceArray<CAnimTrackBase>& GetTracks() const { return _tracks; }
  const std::vector<CurveCache>& GetCache() const { return _cache; }
  bool IsCacheDirty() const { return _cacheDirty; }
  void SetCacheDirty() { _cacheDirty = true; }
  // The number of cache rebuilds so far (tests, benchmarks).
  unsigned GetRebuildCount() const { return _rebuildCount; }
  // Shows or hides the control as the scene decides (CScene::CurveboardToDisplay outside the
  // rigging context).
  void UpdateVisibility();

  // ---- Mapping ----
  // The mapping matrix: identity except sx (0,0), tx (3,0), sy (1,1), ty (3,1).
  glm::mat4 GetRefMatrix() const;
  Mapping GetMapping() const;
  // The value at window row `y`.
  float GetValueAt(int y) const;
  // The full-area height H (85 % of the play button's top, or of the host's height without one).
  int GetFullHeight() const;
  // Whether the control is docked in a view of layout 2, and its view rectangle then.
  bool IsDocked() const;
  bool GetDockRect(QRectangle& rect, bool extend) const;
  // The time bar window, or null when there is none.
  CTimelineDialog* GetTimelineDialog() const;

  // ---- Framing and navigation ----
  void FocusAnimation();
  void FocusSelection();
  // Asks for FocusAnimation at the next rebuild.
  void RequestFocus() { _focusRequest = true; }
  void OnCurveboardMouseBtDown(unsigned flags, QPoint point);
  void OnCurveboardMouseMoved(int dx, int dy, unsigned flags, int mode);
  void OnCurveboardMouseBtUp(QPoint point, int mode);

  // ---- Tangent buttons of the time bar (interaction) ----
  unsigned GetApplicableTangentTypeMask() const;
  int GetSelectedTangentType() const;

  // ---- Control ----
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  bool OnMouseWheel(unsigned flags, short delta, QPoint point) override;
  void OnLoseCapture() override;
  QCursor GetControlCursor() override;
  void SetCursorMode() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  int CanPick(unsigned flags) override;
  void PaintViewport() override;
  QString GetToolTipText(unsigned part) override;
  void OnRefresh() override;
  void OnSelectionChanged() override;
  void OnMenuButtonClicked(unsigned textId) override;
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned textId, void* userValue);
  void DisplayContextMenu(QPoint point, int id);

  // ---- Reference owner ----
  void OnHierarchyChanged(CDataObject* target, CDataObject* object) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void OnProxyTargetChanged(const CRefProxyBase* proxy) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

  // ---- Painting and picking ----
  void SubPaintScissor(bool viewportPass);
  void SubPaint(bool viewportPass);
  void SubPaintPick(unsigned& pickId, bool selectedPass);
  // Whether a rectangle drag may start over the control: add = Shift, remove = Control.
  bool CanPick(bool add, bool remove);
  // Selects the keys and handles (else the curves) inside `rectangle` (window pixels) through the
  // commands "SelectKeysTangents" (tracks as std::vector<CAnimTrackBase*>*, three masks per key and
  // track as std::vector<std::vector<unsigned>*>*, flags as unsigned) or "SelectCurves" (tracks,
  // one channel mask per track as std::vector<unsigned>*, flags).
  void OnRectanglePick(const QRectangle& rectangle, unsigned flags);
  // What a rectangle selects: three masks per key and shown track (incoming handle, key, outgoing
  // handle) when a key or handle lies inside, else one mask of crossed curves per shown track.
  struct RectanglePick {
    std::vector<std::vector<unsigned>> masks;
    std::vector<unsigned> curves;
    bool keys = false;  // masks hold a key or handle
    bool hit = false;   // curves hold a curve
  };
  // False when nothing is selected by the rectangle (or nothing is shown).
  bool ComputeRectanglePick(const QRectangle& rectangle, RectanglePick& pick) const;
  // The geometry the rectangle pick and painting share: the window point of key `key` of channel
  // `channel` of shown track `track`, and its incoming / outgoing handle ends. False when the key
  // or channel is not in the cache.
  bool GetKeyPoint(int track, unsigned channel, int key, QPointF& point) const;
  bool GetHandlePoints(int track, unsigned channel, int key, QPointF& in, QPointF& out) const;
  // Vertices painted last (tests and benchmarks): the count of curve vertices sent by the last paint.
  size_t GetLastPaintedVertexCount() const { return _lastPaintedVertices; }
  // From this many thin segments on (4,096), a pass draws them on the CPU into one texture instead
  // of as OpenGL lines (tests and benchmarks set it to draw the same curves either way).
  static size_t GetImageMinSegments();
  static void SetImageMinSegments(size_t count);
  // Passes that showed the curves as an image, and how many of those drew the image (the others
  // reused the image of an earlier pass that sent the same segments): tests and benchmarks.
  static unsigned GetCurveImagesShown();
  static unsigned GetCurveImagesDrawn();

 private:
  // Rebuilds the cache and the shown tracks (OnRefresh while dirty and visible).
  void RebuildCache();
  // Over every shown channel and sample ("keysOnly": key samples passing the selection filter).
  void ComputeRange(bool keysOnly, float& lo, float& hi) const;
  void WriteWindow(float min, float max);
  // The time of key `key` (wrapped in a looping layer) relative to the first key.
  int KeyTimeOffset(int key) const;
  // Ends an armed drag or a deferred press (capture loss, right press).
  void EndDrag();
  // Mask of channels of shown track `track` with any selection.
  uint32_t SelectedChannels(int track) const;
  void PaintTrack(int track, bool viewportPass, const Mapping& map, const QRectangle& draw);
  void PaintTrackPick(int track, unsigned first, bool selectedPass, const Mapping& map,
                      const QRectangle& draw);
  void PaintDragLabels(const Mapping& map);
  // Holds the mapping for one paint or pick pass: GetMapping returns it instead of asking the time
  // bar and the play button again for every key and handle of the pass.
  class PassMapping;

  std::unique_ptr<CRefProxy<CReference<CDataObject>>> _sceneProxy;
  std::unique_ptr<CRefProxy<CReference<CDataObject>>> _animationProxy;
  std::unique_ptr<CRefProxy<CReference<CDataObject>>> _stackProxy;
  // Key icons by icon index (2 has none: a plain square is drawn).
  std::array<InterfaceTexture*, 10> _keyIcons{};

  CReferenceArray<CAnimTrackBase> _tracks{this};
  std::vector<CurveCache> _cache;
  // The layer the cache was built for (its own references are the proxies').
  CAnimStack* _cachedStack = nullptr;
  unsigned _rebuildCount = 0;
  size_t _lastPaintedVertices = 0;
  // The mapping of the pass being painted or picked, or null (PassMapping).
  mutable const Mapping* _passMapping = nullptr;

  // Interaction state.
  bool _cacheDirty = true;
  bool _dragging = false;
  bool _deferred = false;
  bool _dragStarted = false;
  QPoint _pressPoint;
  int _dragKind = DragNone;
  int _dragKey = -1;
  int _dragChannel = -1;
  int _dragTrack = -1;
  float _refValue = 0.f;
  // Shift-navigation: the value under the pointer and the window at the press.
  float _navValue = 0.f;
  float _navMin = 0.f;
  float _navMax = 0.f;
  bool _navActive = false;
  // Whether the Shift-navigation moved since its press (a right click without a move opens the menu).
  bool _navMoved = false;
  bool _focusRequest = false;
  static CCurveboard* _sInstance;
};
