// The curve editor's mouse handling, context menu, time-bar tangent buttons, tooltips and cursor.
// Every press is read from the pick identifier under the pointer (relative to the editor's first
// one); every change runs a curve editor command through the action manager, and a drag is one
// mouse action: the press opens it, each move re-runs it with the whole amount since the press (the
// manager undoes the previous run first), the release closes it as one undo step and one log line.

#include "animeditors/Curveboard.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackSelection.h"
#include "animeditors/CurveboardActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/SelectionActions.h"
#include "objectmodel/AccessorBase.h"
#include "render/RenderEngine.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/ContextMenuCallback.h"
#include "ui/core/ControlHost.h"

#include <QApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace curveboardactions;

namespace {

// The part the host hands when nothing of the control lies under the pointer.
constexpr unsigned NoPart = 0xFFFFFFFFu;
// Each pixel of a scale drag scales by this factor (up enlarges, down shrinks).
constexpr float ScaleStep = 0.995f;
// Below this many frames between the pointer and the key, a tangent drag gives no slope.
constexpr float MinTangentTime = 0.00001f;
// How far past the key a handle dragged across it is put, so that the tangent turns nearly
// vertical instead of flipping.
constexpr float AcrossKeyTime = 0.00002f;

// Context menu texts.
enum : unsigned {
  // Ids in this menu have to be nonzero, because 0 ends the entry list, and have to fit in 24
  // bits, because the click handler keeps only those bits.
  TextBreakTangents = 831,
  TextIsolateAndFocus = 832,
  TextIsolateAngle = 833,
  TextIsolateCamera = 834,
  TextIsolateFaceShape = 835,
  TextIsolateMove = 836,
  TextIsolateRotate = 837,
  TextIsolateScale = 838,
  TextSelectAllCurves = 839,
  TextSelectController = 840,
  TextShowAllCurves = 841,
  TextUnifyTangents = 842,
};
// Bit 30 is OR-ed onto an entry's text id to grey it out. It lies above the 24 bits that
// OnContextMenuClicked compares, so the flag never disturbs the id.
constexpr unsigned MenuDisabled = 1u << 30;

// Turns the host's unsigned part into a signed id, with -1 for nothing hit. Values above
// 0x7FFFFFFF would turn negative in the cast, so they count as nothing too.
int RelativeId(unsigned part) {
  return part == NoPart || part > 0x7FFFFFFFu ? -1 : static_cast<int>(part);
}

// Channels 3 to 5 are the same three that the rotate entry of the context menu isolates with mask
// 0x38.
bool IsRotationChannel(int channel) {
  return channel >= 3 && channel <= 5;
}

// Only looks the selection up and gives null when the track has none. Unlike EnsureTrackSelection
// it creates nothing, so const queries such as tooltips and button states can use it.
const CAnimTrackSelection* SelectionOf(const CAnimTrackBase* track) {
  return track ? static_cast<const CAnimTrackSelection*>(track->GetChild(CAnimTrackSelection::ClassReg()))
               : nullptr;
}

// Whether element `element` of key `key` carries the bit of `channel`.
bool IsElementSelected(const CAnimTrackBase* track, int key, int element, int channel) {
  const CAnimTrackSelection* selection = SelectionOf(track);
  // The channel range is checked before the shift below, since shifting a 32-bit value by 32 or
  // more is undefined. Key and element are checked because they become unsigned indices.
  if (!selection || key < 0 || element < 0 || element > 2 || channel < 0 || channel > 31) return false;
  const auto& masks = selection->GetSelectionArray();
  return static_cast<size_t>(key) < masks.size() &&
         (masks[static_cast<size_t>(key)][static_cast<size_t>(element)] & (1u << channel));
}

// Converts all channels of the key and picks one. A channel the track does not deliver reads as 0.
// The track is dereferenced unchecked, so callers test it first.
float KeyValue(const CAnimTrackBase* track, int key, int channel) {
  std::vector<float> values;
  track->ConvertKeyToChannelValues(key, values);
  return channel >= 0 && static_cast<size_t>(channel) < values.size() ? values[static_cast<size_t>(channel)]
                                                                      : 0.f;
}

float ClampedFactor(float factor) {
  return std::clamp(factor, CCurveboard::MinZoomFactor, CCurveboard::MaxZoomFactor);
}

// The numbers are the tangent type values the tracks return; 0 to 5 are also what
// OnMenuButtonClicked sends. An unlisted value gives an empty name, which leaves a gap in the
// tooltip.
QString TangentTypeName(int type) {
  switch (type) {
    case 0:
      return QStringLiteral("Spline");
    case 1:
      return QStringLiteral("Linear");
    case 2:
      return QStringLiteral("Auto");
    case 3:
      return QStringLiteral("Clamped");
    case 4:
      return QStringLiteral("IK");
    case 5:
      return QStringLiteral("Step");
    case 15:
      return QStringLiteral("Custom");
    default:
      return QString();
  }
}

// Runs a command through the action manager.
void Execute(const CUserActionInfoBase& info, const CParamListBase& params) {
  // The null result pointer discards any output. Commands whose deferred flag matters go through
  // their own Run instead.
  CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
}

}  // namespace

// ---- Presses, moves and releases ----

void CCurveboard::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  const int id = RelativeId(part);
  CAnimStack* stack = GetStack();
  const int trackCount = static_cast<int>(_tracks.GetCount());
  // A second press while a drag or a deferred click is pending is ignored: it would overwrite the
  // shared drag state and could open another mouse action inside the first.
  if (id <= 0 || !stack || trackCount == 0 || _dragging || _deferred) return;
  const PickElement picked =
      DecodePickId(static_cast<unsigned>(id), trackCount, stack->GetNbKeysConsideringLoop());
  if (picked.track < 0 || picked.track >= trackCount) return;
  CAnimTrackBase* track = _tracks[static_cast<size_t>(picked.track)];
  if (!track) return;
  CUserActionManager* manager = CUserActionManager::Get();
  _dragTrack = picked.track;
  _dragChannel = picked.channel;
  _dragStarted = false;
  if (picked.kind == PickElement::Curve) {
    _dragKind = DragCurve;
    _dragKey = -1;
    // The selection command runs before the drag is opened, because a drag acts on whatever is
    // selected afterwards. A Control or Alt press may just have deselected the curve; the test
    // below then starts no drag.
    _deferred = CActionSelectCurve::Run(track, picked.channel, flags, true, true);
    const CAnimTrackSelection* selection = SelectionOf(track);
    if (selection && selection->IsAnySelected(1u << picked.channel)) {
      // A curve drag measures from the value under the pointer, so the curve keeps its distance to
      // it. Pressing at value 10 and moving to 12.5 gives an offset of 2.5; moving back to 11
      // gives 1, not -1.5, since each run replaces the one before.
      _refValue = GetValueAt(point.y());
      manager->BeginMouseAction(CActionCurveboardMoveKey::ActionInfo);
      _dragging = true;
    }
  } else if (picked.kind == PickElement::KeyElement) {
    // The handles of a rotation channel only stand for the key.
    const int kind = IsRotationChannel(picked.channel) ? DragKey : picked.element;
    // The same number serves as drag kind here and as element index in the selection calls below,
    // so the drag kinds for incoming handle, key and outgoing handle have to stay equal to
    // elements 0, 1 and 2.
    _dragKind = kind;
    _dragKey = picked.key;
    _deferred = CActionSelectKey::Run(track, picked.channel, picked.key, kind, flags, true, true);
    // Checked after the command, as for a curve: an element that the click toggled off or cleared
    // must not be dragged.
    if (IsElementSelected(track, picked.key, kind, picked.channel)) {
      // A key drag measures from the key's own value, not from the pointer, so the pressed key
      // lands on the pointer. A key at 10 pressed at 10.2 and dragged to 12 moves by 2.
      _refValue = KeyValue(track, picked.key, picked.channel);
      manager->BeginMouseAction(
          kind == DragKey ? static_cast<const CUserActionInfoBase&>(CActionCurveboardMoveKey::ActionInfo)
                          : CActionCurveboardRotateTangent::ActionInfo);
      _dragging = true;
    }
  } else {
    // Other picks, such as the zero line, do nothing on a left press. The track and channel stored
    // above do no harm, because moves and releases look at the two flags first.
    return;
  }
  // A deferred press needs the capture even without a drag, since its selection change happens on
  // the release, which may fall outside the control.
  if (_dragging || _deferred) {
    _pressPoint = point;
    SetCapture();
  } else {
    // The press did all its work at once, for example an Alt click that cleared the key, so there
    // is nothing to wait for.
    _dragKind = DragNone;
  }
  Invalidate();
}

void CCurveboard::OnMouseMove(unsigned /*flags*/, QPoint point, unsigned /*part*/) {
  if (!_dragging && !_deferred) return;
  if (!_dragStarted) {
    const QPoint d = point - _pressPoint;
    // Horizontal and vertical distance are added. With a threshold of 10 pixels, a move of 6
    // across and 4 down starts the drag, while 5 and 4 still counts as a click.
    if (std::abs(d.x()) + std::abs(d.y()) < QApplication::startDragDistance()) return;
    _dragStarted = true;
    // A scale drag measures from where it started, so that it begins at factor 1.
    if (_dragKind == DragScale) {
      _pressPoint = point;
      return;
    }
  }
  // A press that is only deferred gets this far without an open mouse action. Having set
  // _dragStarted is still enough to keep the release from applying the click.
  if (!_dragging) return;
  CUserActionManager* manager = CUserActionManager::Get();
  CScene* scene = GetScene();
  CAnimTrackBase* track = _dragTrack >= 0 && static_cast<size_t>(_dragTrack) < _tracks.GetCount()
                              ? _tracks[static_cast<size_t>(_dragTrack)]
                              : nullptr;
  switch (_dragKind) {
    case DragKey:
    case DragCurve:
      // The parameter count comes first, then the values in the order the command declares. The
      // offset is the total since the press, not the step since the last move.
      manager->ExecuteMouseAction(CParamList(2, new CParameterDirect<CScene*>(scene),
                                             new CParameterDirect<float>(GetValueAt(point.y()) - _refValue)),
                                  nullptr);
      break;
    case DragScale: {
      // Screen y grows downwards, so moving up gives a negative exponent and a factor above 1: 100
      // pixels up is about 1.65, 100 pixels down about 0.61. The zoom limits also bound this
      // factor.
      const float factor =
          ClampedFactor(std::pow(ScaleStep, static_cast<float>(point.y() - _pressPoint.y())));
      // _refValue is the pivot chosen at the right press. It stays fixed for the whole drag, so a
      // factor of 1 brings the original values back.
      manager->ExecuteMouseAction(
          CParamList(3, new CParameterDirect<CScene*>(scene), new CParameterDirect<float>(_refValue),
                     new CParameterDirect<float>(factor)),
          nullptr);
      break;
    }
    case DragInTangent:
    case DragOutTangent: {
      CAnimStack* stack = GetStack();
      // The key's time is read by index below, so a key outside the stack's time array gives no
      // run for this move.
      if (!track || !stack || _dragKey < 0 || static_cast<uint32_t>(_dragKey) >= stack->GetTimeArraySize())
        break;
      const Mapping map = GetMapping();
      const float tm = map.XToTime(static_cast<float>(point.x()));
      const float vm = map.YToValue(static_cast<float>(point.y()));
      float tk = static_cast<float>(stack->Time(static_cast<uint32_t>(_dragKey)));
      // A handle dragged across its key turns the tangent nearly vertical rather than flipping it.
      if (_dragKind == DragInTangent && tm > tk) tk = tm + AcrossKeyTime;
      if (_dragKind == DragOutTangent && tm <= tk) tk = tm - AcrossKeyTime;
      const float value = KeyValue(track, _dragKey, _dragChannel);
      // The slope is value per 1000 frames: a pointer 5 frames after the key and 2 units above it
      // gives 2 / 5 * 1000 = 400. A gap too small to divide by gives slope 0.
      const float slope = std::fabs(tm - tk) > MinTangentTime ? (vm - value) / (tm - tk) * 1000.f : 0.f;
      // The command takes the drag kind as its element number, 0 for incoming and 2 for outgoing.
      // It gets the absolute slope for the dragged handle and works out the turn for the other
      // selected tangents itself.
      manager->ExecuteMouseAction(
          CParamList(5, new CParameterDirect<CAnimTrackBase*>(track), new CParameterDirect<int>(_dragChannel),
                     new CParameterDirect<int>(_dragKey), new CParameterDirect<int>(_dragKind),
                     new CParameterDirect<float>(slope)),
          nullptr);
      break;
    }
    default:
      break;
  }
  Invalidate();
}

void CCurveboard::OnLButtonUp(unsigned flags, QPoint /*point*/, unsigned /*part*/) {
  if (!_dragging && !_deferred) return;
  // The drag state is copied before EndDrag resets it. Only a deferred press that never passed the
  // drag threshold is repeated; after a real drag the selection stays as it was.
  const bool repeat = _deferred && !_dragStarted;
  const int kind = _dragKind;
  const int channel = _dragChannel;
  const int key = _dragKey;
  CAnimTrackBase* track = _dragTrack >= 0 && static_cast<size_t>(_dragTrack) < _tracks.GetCount()
                              ? _tracks[static_cast<size_t>(_dragTrack)]
                              : nullptr;
  EndDrag();
  // A deferred press that did not become a drag takes effect now; one on a tangent handle does not.
  if (!repeat || !track) return;
  // The press flag is false now, so the command carries out the change it put off at the press.
  // EndDrag has already closed the mouse action, which makes this a separate command.
  if (kind == DragKey) CActionSelectKey::Run(track, channel, key, DragKey, flags, false, false);
  if (kind == DragCurve) CActionSelectCurve::Run(track, channel, flags, false, false);
}

void CCurveboard::OnRButtonDown(unsigned /*flags*/, QPoint point, unsigned part) {
  const int id = RelativeId(part);
  if (id < 0) return;
  // A right press during a left drag finishes that drag first, because both buttons share the same
  // drag fields and a new mouse action is opened below.
  if (_dragging || _deferred) EndDrag();
  CAnimStack* stack = GetStack();
  const int trackCount = static_cast<int>(_tracks.GetCount());
  if (!stack || trackCount == 0) return;
  const PickElement picked =
      DecodePickId(static_cast<unsigned>(id), trackCount, stack->GetNbKeysConsideringLoop());
  // Chooses the pivot, the value that scaling leaves in place. The zero line gives 0, a curve the
  // value under the pointer, and a key its own value, so the key itself does not move. With pivot
  // 10 and factor 1.5, a key at 14 goes to 16.
  if (picked.kind == PickElement::ZeroLine) {
    _refValue = 0.f;
  } else if (picked.kind == PickElement::Curve) {
    _refValue = GetValueAt(point.y());
  } else if (picked.kind == PickElement::KeyElement && picked.element == 1 && picked.track >= 0 &&
             picked.track < trackCount && _tracks[static_cast<size_t>(picked.track)]) {
    _refValue = KeyValue(_tracks[static_cast<size_t>(picked.track)], picked.key, picked.channel);
  } else {
    // Tangent handles and empty space start no scale drag. The release still opens the context
    // menu, since that does not depend on a drag having been opened.
    return;
  }
  _dragKind = DragScale;
  _dragTrack = picked.track;
  _dragChannel = picked.channel;
  _dragKey = picked.key;
  _dragStarted = false;
  _pressPoint = point;
  // The right press leaves the selection alone, so the scaling acts on the keys already selected
  // in the scene, whether or not the picked key is one of them.
  CUserActionManager::Get()->BeginMouseAction(CActionCurveboardScaleKey::ActionInfo);
  _dragging = true;
  SetCapture();
}

void CCurveboard::OnRButtonUp(unsigned /*flags*/, QPoint point, unsigned part) {
  // Read before EndDrag clears it; otherwise a scale drag would end by opening the menu.
  const bool moved = _dragStarted;
  if (_dragging || _deferred) EndDrag();
  // A right click (no drag) opens the menu of what lies under the pointer.
  if (!moved) DisplayContextMenu(point, RelativeId(part));
}

// Losing the capture closes a running drag with the amount reached so far. A deferred click is
// dropped, because only OnLButtonUp repeats it.
void CCurveboard::OnLoseCapture() {
  EndDrag();
}

// Common end of all drags. The track, channel, key and reference value keep their old contents, so
// they mean something only while _dragging or _deferred is set.
void CCurveboard::EndDrag() {
  if (_dragging) CUserActionManager::Get()->EndMouseAction();
  ReleaseCapture();
  _dragging = false;
  _deferred = false;
  _dragStarted = false;
  _dragKind = DragNone;
  Invalidate();
}

// ---- Context menu ----

void CCurveboard::DisplayContextMenu(QPoint point, int id) {
  CAnimStack* stack = GetStack();
  const int trackCount = static_cast<int>(_tracks.GetCount());
  if (!stack || trackCount == 0 || !GetHost()) return;
  // The positions matter: slots 0 and 1 hold the tangent entry and its separator, slot 2 the
  // isolate-and-focus entry, and code below and in the track edits the array in place. Entries
  // added at the front would shift them.
  unsigned entries[] = {TextBreakTangents,
                        CContextMenu::EntrySeparator,
                        TextIsolateAndFocus,
                        TextIsolateMove,
                        TextIsolateRotate,
                        TextIsolateScale,
                        TextIsolateAngle,
                        TextIsolateFaceShape,
                        TextIsolateCamera,
                        TextShowAllCurves,
                        CContextMenu::EntrySeparator,
                        TextSelectAllCurves,
                        TextSelectController,
                        0};
  // An id of 0 or less is treated as empty space and gets a default pick, so the menu still opens
  // there with its general entries.
  const PickElement picked =
      id > 0 ? DecodePickId(static_cast<unsigned>(id), trackCount, stack->GetNbKeysConsideringLoop())
             : PickElement();
  const CAnimTrackBase* track =
      picked.track >= 0 && picked.track < trackCount ? _tracks[static_cast<size_t>(picked.track)] : nullptr;
  if (picked.kind == PickElement::KeyElement && track) {
    // The track decides on the tangent entry (break, unify or none) and on the face-shape entry.
    track->ModifyCurveboardDisplayContextMenu(entries, static_cast<unsigned>(picked.channel), picked.key);
  } else {
    // Away from a key there is no tangent to break or unify, so the entry goes, and the separator
    // with it so that the menu does not begin with a line.
    entries[0] = CContextMenu::EntryLeftOut;
    entries[1] = CContextMenu::EntryLeftOut;
  }
  // With nothing selected this entry would isolate the mask 0 and hide every channel, so it is
  // greyed out. The comparison leaves the slot alone if the track put something else there.
  if (entries[2] == TextIsolateAndFocus && !IsAnythingSelected(GetScene())) entries[2] |= MenuDisabled;
  uintptr_t curve = 0;
  // Track and channel are packed into one number that travels through the menu as its user value.
  // Dividing by ChannelSlots gives the track back: if there were 32 slots, track 2 and channel 5
  // would pack to 69, and 69 / 32 is 2.
  if ((picked.kind == PickElement::Curve || picked.kind == PickElement::KeyElement) && picked.track >= 0)
    curve = static_cast<uintptr_t>(picked.track) * ChannelSlots + static_cast<uintptr_t>(picked.channel);
  auto* menu = new CContextMenu(new CContextMenuCallback<CCurveboard>(this), entries, 0, 0, 0, 0);
  menu->Open(point, reinterpret_cast<void*>(curve));
}

void CCurveboard::OnContextMenuClicked(unsigned /*context*/, unsigned /*index*/, unsigned textId,
                                       void* userValue) {
  CScene* scene = GetScene();
  if (!scene) return;
  auto isolate = [scene](unsigned mask) {
    Execute(CActionIsolateChannels::ActionInfo,
            CParamList(2, new CParameterDirect<CScene*>(scene), new CParameterDirect<unsigned int>(mask)));
  };
  // Drops flag bits such as MenuDisabled, so that only the plain text id is compared.
  switch (textId & 0xFFFFFFu) {
    case TextBreakTangents:
    case TextUnifyTangents:
      // Both entries run the same command; the flag is true for unify and false for break. It
      // works on the scene's selection, not just on the key under the pointer.
      Execute(CActionTangentSetUnified::ActionInfo,
              CParamList(2, new CParameterDirect<CScene*>(scene),
                         new CParameterDirect<bool>((textId & 0xFFFFFFu) == TextUnifyTangents)));
      break;
    case TextIsolateAndFocus: {
      // Collects the channels with anything selected on any of the editor's tracks. Since the mask
      // covers them all, isolating it takes nothing away from these tracks' selections, and the
      // focus that follows still finds them.
      unsigned mask = 0;
      for (size_t t = 0; t < _tracks.GetCount(); ++t)
        if (const CAnimTrackSelection* selection = SelectionOf(_tracks[t]))
          mask |= selection->GetAnySelectedMask();
      isolate(mask);
      FocusSelection();
      break;
    }
    case TextIsolateMove:
      // Each mask has one bit per channel, and the groups do not overlap: 0x7 is channels 0 to 2,
      // 0x38 is 3 to 5, 0x1C0 is 6 to 8, 0x1E00 is 9 to 12, 0x6000 is 13 and 14, and 0x8000 is 15.
      isolate(0x7);
      break;
    case TextIsolateRotate:
      isolate(0x38);
      break;
    case TextIsolateScale:
      isolate(0x1C0);
      break;
    case TextIsolateAngle:
      isolate(0x1E00);
      break;
    case TextIsolateFaceShape:
      isolate(0x6000);
      break;
    case TextIsolateCamera:
      isolate(0x8000);
      break;
    case TextShowAllCurves:
      // Sets all 32 bits directly on the scene member instead of running the isolate command.
      // Showing everything hides no channel, so no selection has to be trimmed.
      SetMemberValue(scene, CScene::__CurveboardChannelDisplay, uint32_t(0xFFFFFFFFu));
      break;
    case TextSelectAllCurves:
      Execute(CActionSelectAllCurves::ActionInfo, CParamList(1, new CParameterDirect<CScene*>(scene)));
      break;
    case TextSelectController: {
      const size_t track = reinterpret_cast<uintptr_t>(userValue) / ChannelSlots;
      // The target is fetched before the commands run, so the steps after the deselection no
      // longer depend on the track list.
      CObject3D* target =
          track < _tracks.GetCount() && _tracks[track] ? _tracks[track]->GetTarget() : nullptr;
      // Deselecting has to come first, or it would remove the new selection as well. It also runs
      // when the track has no target, which leaves no controller selected.
      Execute(CActionDeselectAllControllers::ActionInfo,
              CParamList(1, new CParameterDirect<CDataObject*>(scene)));
      if (target) {
        // The command receives the address of this local vector, so the vector has to stay alive
        // until Execute returns.
        std::vector<CDataObject*> objects{target};
        Execute(CActionSelectObjectArray::ActionInfo,
                CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&objects)));
      }
      break;
    }
    default:
      break;
  }
  Invalidate();
}

// ---- Time bar buttons ----

void CCurveboard::OnMenuButtonClicked(unsigned textId) {
  // The initial -1 never reaches the command: each case either sets a type from 0 to 5 or returns.
  int type = -1;
  switch (textId) {
    case TextFrameFullAnimation:
      FocusAnimation();
      return;
    case TextFrameKeyRange:
      FocusSelection();
      return;
    case TextSplineTangents:
      type = 0;
      break;
    case TextLinearTangents:
      type = 1;
      break;
    case TextAutoTangents:
      type = 2;
      break;
    case TextClampedTangents:
      type = 3;
      break;
    case TextAutoIKTangents:
      type = 4;
      break;
    case TextSteppedTangents:
      type = 5;
      break;
    default:
      return;
  }
  CScene* scene = GetScene();
  if (!scene) return;
  Execute(CActionChangeTangentType::ActionInfo,
          CParamList(2, new CParameterDirect<CScene*>(scene),
                     new CParameterDirect<unsigned int>(static_cast<unsigned>(type))));
  Invalidate();
}

// Combines the allowed types of the tracks that have a selection, or of all tracks when none has.
// With masks 0x3 and 0x6 and only the second track selected the result is 0x6; with nothing
// selected it is 0x7. Tracks without a target do not count.
unsigned CCurveboard::GetApplicableTangentTypeMask() const {
  unsigned all = 0;
  unsigned selected = 0;
  bool anySelected = false;
  for (size_t t = 0; t < _tracks.GetCount(); ++t) {
    const CAnimTrackBase* track = _tracks[t];
    const CObject3D* target = track ? track->GetTarget() : nullptr;
    if (!target) continue;
    const unsigned mask = target->GetAllowedTangentTypeMask();
    all |= mask;
    const CAnimTrackSelection* selection = SelectionOf(track);
    if (selection && selection->GetAnySelectedMask() != 0) {
      anySelected = true;
      selected |= mask;
    }
  }
  return anySelected ? selected : all;
}

// Returns the type shared by all tangents in question, -1 when they differ, and -2 when there are
// none or the stack has no selection object.
int CCurveboard::GetSelectedTangentType() const {
  CAnimStack* stack = GetStack();
  const auto* stackSelection =
      stack ? static_cast<const CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()))
            : nullptr;
  if (!stackSelection) return -2;
  CScene* scene = GetScene();
  const bool anything = IsAnythingSelected(scene);
  const uint32_t displayed = DisplayedChannels(scene);
  const std::vector<uint8_t>& keyBytes = stackSelection->GetSelectionArray();
  int common = -2;
  // Folds one type into the result. The types 1, 1, 3 give 1, 1, -1, and once it is -1 it stays
  // so, because no later type equals it. The outer loop can therefore stop early while the inner
  // ones just run out.
  auto meet = [&common](int type) {
    if (common == -2)
      common = type;
    else if (common != type)
      common = -1;
  };
  for (size_t t = 0; t < _tracks.GetCount() && common != -1; ++t) {
    const CAnimTrackBase* track = _tracks[t];
    if (!track) continue;
    const CAnimTrackSelection* selection = SelectionOf(track);
    // Stands in for the masks of a track without a selection. It is a named object so that the
    // reference below has something to refer to for the rest of the pass.
    const std::vector<CAnimTrackSelection::Masks> none;
    const auto& masks = selection ? selection->GetSelectionArray() : none;
    // Channels that are hidden, by the track or by the scene's display mask, have no say in the
    // common type.
    const unsigned channels = ShownChannels(track) & displayed;
    for (unsigned channel = 0; channel < 32; ++channel) {
      if (!(channels & (1u << channel))) continue;
      for (int key = 0; key < static_cast<int>(track->GetKeyCount()); ++key) {
        // The two sides are judged separately, so one key with a linear incoming and a stepped
        // outgoing tangent, both selected, already gives -1. The track decides what counts as
        // selected from its own masks, the stack's key bytes and whether the scene has any
        // selection.
        if (track->IsLeftTangentSelected(masks, keyBytes, anything, key, static_cast<int>(channel)))
          meet(track->GetTangentInType(key, channel));
        if (track->IsRightTangentSelected(masks, keyBytes, anything, key, static_cast<int>(channel)))
          meet(track->GetTangentOutType(key, channel));
      }
    }
  }
  return common;
}

// ---- Tooltips and cursor ----

QString CCurveboard::GetToolTipText(unsigned part) {
  const int id = RelativeId(part);
  CAnimStack* stack = GetStack();
  const int trackCount = static_cast<int>(_tracks.GetCount());
  if (id <= 0 || !stack || trackCount == 0) return CRenderControl::GetToolTipText(part);
  const PickElement picked =
      DecodePickId(static_cast<unsigned>(id), trackCount, stack->GetNbKeysConsideringLoop());
  const CAnimTrackBase* track =
      picked.track >= 0 && picked.track < trackCount ? _tracks[static_cast<size_t>(picked.track)] : nullptr;
  if (!track) return CRenderControl::GetToolTipText(part);
  if (picked.kind == PickElement::Curve) {
    const CObject3D* target = track->GetTarget();
    // A curve shows the name of the object it animates, or no text when the track has no target.
    return target ? target->GetName().GetName() : QString();
  }
  if (picked.kind != PickElement::KeyElement) return CRenderControl::GetToolTipText(part);
  const unsigned channel = static_cast<unsigned>(picked.channel);
  // Reads as incoming type, outgoing type, then whether the two are tied together, for example
  // "Linear|Step Broken".
  return QStringLiteral("%1|%2 %3")
      .arg(TangentTypeName(track->GetTangentInType(picked.key, channel)),
           TangentTypeName(track->GetTangentOutType(picked.key, channel)),
           track->IsTangentUnified(picked.key, channel) ? QStringLiteral("Unified")
                                                        : QStringLiteral("Broken"));
}

QCursor CCurveboard::GetControlCursor() {
  const CControlHost* host = GetHost();
  // Shift overrides the other two keys: Control with Shift shows the plain pick cursor, as does a
  // missing host. With Control and Alt both down, Control wins.
  if (host && !host->_shiftDown) {
    if (host->_controlDown) return CRenderEngine::_cursorPickVertexCurveboardAdd;
    if (host->_altDown) return CRenderEngine::_cursorPickVertexCurveboardRemove;
  }
  return CRenderEngine::_cursorPickVertexCurveboard;
}

void CCurveboard::SetCursorMode() {
  CControlHost* host = GetHost();
  if (!host) return;
  CControlHost::CursorOwner request;
  request.mode = 5;
  request.owner = this;
  // The editor asks for the cursor only while hovered, and then for Shift at any time but for
  // Control or Alt only when the scene has a selection.
  const bool offers =
      IsCursorHover() &&
      (host->_shiftDown || ((host->_controlDown || host->_altDown) && IsAnythingSelected(GetScene())));
  request.kind = offers ? 5 : 0;
  if (offers) request.cursor = GetControlCursor();
  // The request goes out in both cases, so that the host also learns when the editor no longer
  // wants the cursor.
  host->RefreshCursorOwner(7, request);
}
