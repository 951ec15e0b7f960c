/*
 * Lists the joints that are selected or carry a selected vertex of the current character, with a
 * lock switch, the smallest and largest weight, and an edit control between the two. Changes mark
 * the list with _rebuild; the next OnRefresh runs UpdateLocks, which rebuilds the joint table in
 * CSkinWorkshopInfo, carries the locks over and recreates the row controls, then UpdateWeights,
 * which fills in the numbers. Painting, lock switches and row selection all read that shared table
 * by row number, so table, lock states and controls must keep the same order. Lock and selection
 * changes made here go out as user actions.
 */
#include "skinning/SkinningWeightList.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionActions.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "objectmodel/UndoSuspension.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "skinning/SkinSwitchCommands.h"
#include "skinning/SkinWorkshopControls.h"
#include "skinning/WeightCommands.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/ContextMenuCallback.h"
#include "ui/controls/RenderEdit.h"
#include "ui/core/ControlPaint.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/lists/RowPaint.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

float HalfResourceScale() {
  return CRenderEngine::ResourcesScale * 0.5f;
}

void Run(const CUserActionInfoBase& info, const CParamList& params) {
  CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
}

CScene* CurrentScene() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CScene*>(dialogs->GetCurrentScene()) : nullptr;
}

// Gives null without a scene, with nothing selected, or when the last selection belongs to
// something other than a joint, such as a mesh, so callers have to test the result.
CJoint* LastJointOf(CScene* scene) {
  CSelectionManager* manager = scene ? CSelectionManager::Get(scene) : nullptr;
  CSelection* last = manager ? manager->GetLastSelection() : nullptr;
  return last ? dynamic_cast<CJoint*>(last->GetParent()) : nullptr;
}

// The weights of a mesh that its character shows and edits now: rigid in start mode.
const std::vector<CVertexWeightArray>& ActiveWeights(const CMesh* mesh) {
  return mesh->IsStartMode() ? mesh->GetRigidSkinWeightArray() : mesh->GetSkinWeightArray();
}

// The vertex selections on skinned meshes of `character`.
std::vector<std::pair<CSelection*, CMesh*>> SkinnedSelections(CScene* scene, const CCharacter* character) {
  std::vector<std::pair<CSelection*, CMesh*>> found;
  // A null character gives an empty list, so UpdateWeights can pass on the result of a failed cast
  // and its loop simply does not run.
  if (!character) return found;
  for (CSelection* selection : weightedit::VertexSelections(scene)) {
    CMesh* mesh = weightedit::SkinnedMeshOf(selection);
    if (mesh && CCharacter::FindCharacter(mesh) == character) found.emplace_back(selection, mesh);
  }
  return found;
}

}  // namespace

// ---- Lock switch ----

int CRenderWeightLockButton::LastClickedRow = -1;

CRenderWeightLockButton::CRenderWeightLockButton(CRenderControl* parent, unsigned row)
    : CRenderButtonSwitch(parent, CLocalString(NameText), QString()), _row(row) {
  _info = CSkinWorkshopInfo::GetInfo(CurrentScene());
  _locker = controlpaint::LoadImage(QStringLiteral("Atelier_Locker.png"), HalfResourceScale());
  _paint = controlpaint::LoadImage(QStringLiteral("Atelier_Mini_Paint.png"), HalfResourceScale());
}

// The joint selected last reads as pushed whatever its stored state, in step with OnDrop, which
// leaves that joint out of its changes. The row is checked against the table and the states
// separately because the two arrays need not have the same length; a row beyond either one reads
// as not pushed, unless its joint is the one selected last.
bool CRenderWeightLockButton::IsPushed() {
  CSkinWorkshopInfo* info = _info.Get();
  if (!info) return false;
  const auto& table = info->GetWeightTable();
  if (_row >= table.size()) return false;
  if (table[_row].joint && table[_row].joint->IsLastSelected()) return true;
  const std::vector<uint8_t>& states = info->GetLockedStateArray();
  return _row < states.size() && states[_row] != 0;
}

InterfaceTexture* CRenderWeightLockButton::GetTexture() {
  CSkinWorkshopInfo* info = _info.Get();
  const auto* table = info ? &info->GetWeightTable() : nullptr;
  if (table && _row < table->size() && (*table)[_row].joint && (*table)[_row].joint->IsLastSelected())
    return _paint;
  return _locker;
}

// Extends a shift-click to the inclusive range between the previous click and this one, in either
// direction, but only if the previously clicked row already has the state being applied. With
// states {1, 0, 0, 0}, last click 0, a shift-click on 3 and newState true, the result is {0, 1, 2,
// 3}. If row 0 were unlocked, or lastClicked were -1 or past the states, only {3} would come back.
std::vector<unsigned> CRenderWeightLockButton::RangeOf(unsigned clicked, int lastClicked, bool shift,
                                                       bool newState, const std::vector<uint8_t>& states) {
  if (shift && lastClicked >= 0 && static_cast<size_t>(lastClicked) < states.size() &&
      (states[static_cast<size_t>(lastClicked)] != 0) == newState) {
    const unsigned from = std::min(clicked, static_cast<unsigned>(lastClicked));
    const unsigned to = std::max(clicked, static_cast<unsigned>(lastClicked));
    std::vector<unsigned> rows;
    for (unsigned r = from; r <= to; ++r) rows.push_back(r);
    return rows;
  }
  return {clicked};
}

void CRenderWeightLockButton::OnDrop(bool over) {
  CRenderButtonSwitch::OnDrop(over);
  if (!over) return;
  CSkinWorkshopInfo* info = _info.Get();
  if (!info) return;
  const auto& table = info->GetWeightTable();
  std::vector<uint8_t> states = info->GetLockedStateArray();
  if (_row >= table.size()) return;
  // Rows without a stored state count as unlocked; the padding also makes states[_row] valid. The
  // new state is the reverse of the stored one and not of IsPushed, which may be true just because
  // the joint is selected.
  states.resize(table.size(), 0);
  const bool newState = states[_row] == 0;
  const bool shift = (CRenderEdit::HeldModifiers_() & Qt::ShiftModifier) != 0;
  std::vector<CJoint*> joints;
  for (unsigned r : RangeOf(_row, LastClickedRow, shift, newState, states)) {
    CJoint* joint = r < table.size() ? table[r].joint : nullptr;
    // The joint being edited is never locked.
    if (joint && !joint->IsLastSelected()) joints.push_back(joint);
  }
  // Recorded after RangeOf has used the previous value, and even when no joint is left to change,
  // so that the next shift-click starts from this row.
  LastClickedRow = static_cast<int>(_row);
  if (joints.empty()) return;
  // The action is handed the address of the local vector, which is gone once this method returns,
  // so the pointer must not be kept beyond that.
  Run(CActionSetWeightLocks::ActionInfo, CParamList(2, new CParameterDirect<std::vector<CJoint*>*>(&joints),
                                                    new CParameterDirect<bool>(newState)));
  if (GetParent()) GetParent()->Invalidate();
}

void CRenderWeightLockButton::OnRefValueChanged(const CDataObject*, const CAtom& name) {
  if (name == CSkinWorkshopInfo::__LockedStateArray) Invalidate();
}

// ---- The list ----

CSkinningWeightList::CSkinningWeightList(CRenderControl* parent)
    : CRenderListCtrl(parent, CLocalString(NameText)) {
  ModifyStyle(StyleNoBackground | StyleNoFocusFrame | StyleSingleSelection, 0);
  // These subscriptions name a member but no object, and OnValueChanged does not look at which
  // object changed. The destructor has to take back the same four with the same arguments, or the
  // registry would still refer to a destroyed list.
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CMesh::__RigidSkinWeightArray, this, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CMesh::__SkinWeightArray, this, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CCharacter::__StartMode, this, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CCharacter::__HiddenVerticesCounter, this, nullptr);
  FollowCurrent();
}

CSkinningWeightList::~CSkinningWeightList() {
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CMesh::__RigidSkinWeightArray, this, nullptr);
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CMesh::__SkinWeightArray, this, nullptr);
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CCharacter::__StartMode, this, nullptr);
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CCharacter::__HiddenVerticesCounter, this, nullptr);
}

CScene* CSkinningWeightList::Scene() const {
  return dynamic_cast<CScene*>(_followedScene);
}

CJoint* CSkinningWeightList::LastSelectedJoint() const {
  return LastJointOf(Scene());
}

// Compares the dialog manager's current scene, character and pose with the remembered ones, so it
// is cheap enough to be called from refresh, lock update and painting alike. The workshop info is
// looked up again while it is still null, even if the scene is the same. Only a new character or
// pose drops the focus row and asks for a rebuild; a scene change alone just updates the
// references.
void CSkinningWeightList::FollowCurrent() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  CDataObject* pose = manager ? manager->GetCurrentPose() : nullptr;
  if (scene != _followedScene || (scene && !_info.Get())) {
    _followedScene = scene;
    _sceneRef = scene;
    _info = CSkinWorkshopInfo::GetInfo(dynamic_cast<CScene*>(scene));
  }
  if (character == _followedCharacter && pose == _followedPose) return;
  _followedCharacter = character;
  _followedPose = pose;
  _characterRef = character;
  SetFocusIndex(None);
  MarkForRebuild();
}

void CSkinningWeightList::MarkForRebuild() {
  _rebuild = true;
  RequestScrollUpdate();
  Invalidate();
}

void CSkinningWeightList::OnSelectionChanged() {
  MarkForRebuild();
}

void CSkinningWeightList::OnValueChanged(const CDataObject*, const CAtom&) {
  // May come from the command thread: the rebuild itself waits for the next refresh.
  _rebuild = true;
  Invalidate();
}

// Only a change to the followed character's controllers can alter which rows exist, so other
// changes arriving here merely repaint.
void CSkinningWeightList::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (target == _followedCharacter && name == CCharacter::__Controllers) {
    _rebuild = true;
    RequestScrollUpdate();
  }
  Invalidate();
}

// Losing the scene also drops the character and pose, while losing the character leaves the scene
// followed. The raw pointers are cleared with the references because FollowCurrent compares them,
// and a new object at the same address would otherwise pass for the old one.
void CSkinningWeightList::OnRefDeleted(CReferenceBase* reference, CDataObject*) {
  if (reference == &_sceneRef) {
    _sceneRef = nullptr;
    _followedScene = nullptr;
  } else if (reference != &_characterRef) {
    return;
  }
  _characterRef = nullptr;
  _followedCharacter = nullptr;
  _followedPose = nullptr;
  MarkForRebuild();
}

// UpdateLocks must come before the base class refresh, so that the base class finds the new rows
// when it asks for GetCount and the texts.
void CSkinningWeightList::OnRefresh() {
  FollowCurrent();
  UpdateLocks();
  CRenderListCtrl::OnRefresh();
}

void CSkinningWeightList::OnResize() {
  CRenderListCtrl::OnResize();
  // Re-lays the columns and row controls out at the new width.
  if (_columnWidth == 0) return;
  ComputeLayout();
  const int h = GetItemHeight();
  // UpdateLocks adds a lock and an edit together for each row, so one index is valid in both
  // vectors. A column width of 0, tested above, means no layout exists yet; the first rebuild
  // computes it.
  for (size_t i = 0; i < _locks.size(); ++i) {
    _locks[i]->MoveWindow(_lockX, static_cast<int>(i) * h);
    _edits[i]->MoveWindow(
        _columnOrigin + _columnWidth + CRenderEngine::SkinWorkshopWeightEditsWidthOffset + 1,
        static_cast<int>(i) * h);
  }
}

unsigned CSkinningWeightList::GetCount() const {
  CSkinWorkshopInfo* info = _info.Get();
  return info ? static_cast<unsigned>(info->GetWeightTable().size()) : 0;
}

CJoint* CSkinningWeightList::GetController(unsigned row) const {
  CSkinWorkshopInfo* info = _info.Get();
  if (!info || row >= info->GetWeightTable().size()) return nullptr;
  return info->GetWeightTable()[row].joint;
}

void CSkinningWeightList::GetString(unsigned index, QString& text) const {
  const CJoint* joint = GetController(index);
  text = joint ? joint->GetName().GetName() : QString();
}

bool CSkinningWeightList::IsDefaultFocus(unsigned index) {
  const CJoint* joint = GetController(index);
  return joint && joint->IsLastSelected();
}

// The highlight for the joint selected last wins over dimming. A lastWeight of -1, meaning no
// vertex was picked last, is below the limit and dims the row as well; otherwise the colour passed
// in stays unchanged.
void CSkinningWeightList::GetTextColor(unsigned index, RGBAi& colour) {
  CSkinWorkshopInfo* info = _info.Get();
  if (!info || index >= info->GetWeightTable().size()) return;
  const CSkinWorkshopInfo::JointRow& row = info->GetWeightTable()[index];
  if (row.joint && row.joint->IsLastSelected())
    colour = CInterfaceDrawEngine::colorHighlight;
  else if (row.lastWeight < 0.00001f)
    colour = CInterfaceDrawEngine::colorTextDim;
}

// Prints three decimals and keeps characters 1 to 3, so the third decimal is cut and not rounded:
// 0.257 becomes "0.257" and then ".25", and 0.9999 prints as "1.000" and ends up as ".99".
// Negative values would lose their sign here; DrawItem returns before it formats the -1
// placeholders.
QString CSkinningWeightList::FormatWeight(float value) {
  if (std::fabs(value) < 0.00001f) return QStringLiteral("0.");
  if (value >= 1.f) return QStringLiteral("1.");
  QString text = QString::number(static_cast<double>(value), 'f', 3);
  // A value just below 1 rounds to "1.000"; it still reads as a fraction.
  if (text.startsWith(QLatin1Char('1'))) text = QStringLiteral("0.999");
  return text.mid(1, 3);
}

// Places three equal columns against the right edge with one pixel between them, and the lock to
// their left. With draw.right = 300 and a column width of 30 the origin is 208, and the cells
// painted from it span 209 to 238, 240 to 269 and 271 to 300. Paint, DrawItem and the edit
// positions all derive from this origin and width, so they have to change together.
void CSkinningWeightList::ComputeLayout() {
  const QRectangle draw = GetDrawRect();
  _columnWidth = rowpaint::TextWidth(QStringLiteral(".000")) + 2;
  _columnOrigin = draw.right - 3 * _columnWidth - 2;
  const QSize lock =
      CInterfaceDrawEngine::GetOrNot()
          ? CInterfaceDrawEngine::Get()->GetImageFileSize(CAtom(QStringLiteral("Atelier_Locker.png")))
          : QSize(0, 0);
  _lockX = _columnOrigin - CRenderEngine::SkinWorkshopListOffSetRight -
           static_cast<int>(static_cast<float>(lock.width()) * HalfResourceScale());
  SetFadeLimit(_lockX);
}

void CSkinningWeightList::DestroyRowControls() {
  for (CRenderWeightLockButton* lock : _locks) lock->DestroyWindow();
  for (CRenderWeightEdit* edit : _edits) edit->DestroyWindow();
  _locks.clear();
  _edits.clear();
}

// Does nothing unless a rebuild is pending. The order matters: old locks are copied before the
// table is emptied, the new table is stored before the states that are indexed by its rows, and
// the weights are filled in last.
void CSkinningWeightList::UpdateLocks() {
  FollowCurrent();
  if (!_rebuild) return;
  CSkinWorkshopInfo* info = _info.Get();
  if (info) info->SetLockOverride(false);
  // The remembered click is a row number, which may stand for another joint after the rebuild, so
  // a shift-click must not extend from it.
  CRenderWeightLockButton::LastClickedRow = -1;
  if (_columnWidth == 0) ComputeLayout();
  CScene* scene = Scene();
  // While the weight ramp drags, the rows stay and only their numbers follow.
  if (CRenderSpinnerWeightZone::IsDragging()) {
    // _rebuild is still true on this path, so the full rebuild happens at the first refresh after
    // the drag has ended. Destroying the row controls now would pull them away in the middle of
    // the drag.
    UpdateWeights();
    return;
  }
  _rebuild = false;
  RequestScrollUpdate();
  DestroyRowControls();
  if (!info) return;

  // Both are copies, taken before the table is emptied below, because the lock transfer further
  // down still needs each joint's old row and state.
  const std::map<const CJoint*, uint32_t> oldMap = info->GetJointMap();
  const std::vector<uint8_t> oldStates = info->GetLockedStateArray();
  info->SetWeightTable({});
  auto* character = dynamic_cast<CCharacter*>(_followedCharacter);
  if (!character) {
    // Without a character there are no rows to lock. Writing only when something is stored avoids
    // a needless change notification, and the suspension keeps it out of the undo history.
    if (!oldStates.empty()) {
      CUndoSuspension derived(info->GetFileRoot());
      SetMemberValue(info, CSkinWorkshopInfo::__LockedStateArray, std::vector<uint8_t>());
    }
    return;
  }

  // The joints that carry a selected vertex, whatever their weight.
  std::set<uint32_t> influences;
  for (const auto& [selection, mesh] : SkinnedSelections(scene, character)) {
    const std::vector<uint32_t>& flags = selection->GetSelectionArray();
    const std::vector<CVertexWeightArray>& weights = ActiveWeights(mesh);
    // Weights and selection flags come from different objects, so the loop stops at the shorter of
    // the two arrays.
    for (size_t v = 0; v < weights.size() && v < flags.size(); ++v) {
      if (!flags[v]) continue;
      for (const CVertexWeight& w : weights[v].WeightArray) influences.insert(w.BoneIndex);
    }
  }
  std::vector<CSkinWorkshopInfo::JointRow> rows;
  // Rows follow the order of the character's controllers, not that of the selection, and
  // controllers that are not joints are skipped. A selected joint is listed even if it influences
  // no selected vertex. The three values of -1 mean "no weight known" until UpdateWeights replaces
  // them.
  for (uint32_t c = 0; c < character->GetControllers().GetCount(); ++c) {
    auto* joint = dynamic_cast<CJoint*>(character->GetControllers().GetAt(c));
    if (!joint) continue;
    uint32_t index = 0;
    const bool influencing = character->GetJointIndex(joint, index) && influences.count(index) != 0;
    if (joint->IsSelected() || influencing) rows.push_back({joint, -1.f, -1.f, -1.f});
  }
  info->SetWeightTable(rows);

  // Each listed joint keeps its lock: the joints stored with the locks when there are any (they
  // survive a reload), otherwise the state the joint's old row had.
  const CReferenceArray<CJoint>& stored = info->GetLockedJointArray();
  std::vector<uint8_t> states(rows.size(), 0);
  // If any joints are stored with the locks, they decide for all rows and the old states are
  // ignored. Otherwise a joint that was in row 2 with state 1 and now sits in row 0 gives
  // states[0] = oldStates[2] = 1, and a joint that had no row before starts unlocked.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!stored.IsEmpty()) {
      states[i] = stored.IndexOf(rows[i].joint) >= 0 ? 1 : 0;
      continue;
    }
    const auto old = oldMap.find(rows[i].joint);
    if (old != oldMap.end() && old->second < oldStates.size()) states[i] = oldStates[old->second];
  }
  // The states follow the rows, which follow the selection: rewriting them is no step of its own
  // (an undo that changes the rows would otherwise leave a new step for the next undo to take).
  if (states != oldStates) {
    CUndoSuspension derived(info->GetFileRoot());
    SetMemberValue(info, CSkinWorkshopInfo::__LockedStateArray, states);
  }

  const int h = GetItemHeight();
  // The controls keep only their row number, not the joint, which is why they are recreated with
  // the table instead of being reused.
  for (unsigned i = 0; i < rows.size(); ++i) {
    auto* lock = new CRenderWeightLockButton(this, i);
    lock->MoveWindow(_lockX, static_cast<int>(i) * h);
    lock->ResizeWindow(h - 1, h - 1);
    _locks.push_back(lock);
    auto* edit = new CRenderWeightEdit(this, i);
    edit->MoveWindow(_columnOrigin + _columnWidth + CRenderEngine::SkinWorkshopWeightEditsWidthOffset + 1,
                     static_cast<int>(i) * h);
    edit->ResizeWindow(_columnWidth, h - 1);
    if (rows[i].joint->GetCurrentTransformMode(false) != 5) edit->ModifyStyle(0x20000, 0);
    _edits.push_back(edit);
  }
  CSelectionManager* manager = scene ? CSelectionManager::Get(scene) : nullptr;
  // The override applies to a single listed joint with no vertex picked last. It was cleared at
  // the start of this method, so it lasts only until the next rebuild that does not meet this
  // condition.
  if (rows.size() == 1 && (!manager || !manager->GetLastElementSelection())) info->SetLockOverride(true);
  UpdateWeights();
}

// Recomputes the numbers without touching the rows, so it also serves while the ramp is dragged.
// With no element selected last, the values go to -1 and DrawItem leaves the cells empty.
// Otherwise the minimum starts at 1 and the maximum at 0, and both close in on the weights found:
// two selected vertices with 0.2 and 0.7 give a minimum of 0.2 and a maximum of 0.7. A vertex with
// no entry for a joint does not count towards that joint's minimum.
void CSkinningWeightList::UpdateWeights() {
  for (CRenderWeightEdit* edit : _edits) edit->SetRefresh();
  CSkinWorkshopInfo* info = _info.Get();
  if (!info) return;
  std::vector<CSkinWorkshopInfo::JointRow> rows = info->GetWeightTable();
  CScene* scene = Scene();
  CSelectionManager* manager = scene ? CSelectionManager::Get(scene) : nullptr;
  CSelection* lastSelection = manager ? manager->GetLastElementSelection() : nullptr;
  if (!lastSelection) {
    for (auto& row : rows) row.minWeight = row.lastWeight = row.maxWeight = -1.f;
  } else {
    for (auto& row : rows) {
      row.minWeight = 1.f;
      row.lastWeight = 0.f;
      row.maxWeight = 0.f;
    }
    const uint32_t lastVertex = lastSelection->GetLastElementIndex();
    auto* character = dynamic_cast<CCharacter*>(_followedCharacter);
    // Row of each joint index of the character.
    std::map<uint32_t, size_t> rowOfBone;
    // Vertex weights name a joint by its index in the character, while the rows hold pointers, so
    // the index is resolved once per row here instead of once per weight in the loops below.
    for (size_t r = 0; r < rows.size(); ++r) {
      uint32_t index = 0;
      if (character && character->GetJointIndex(rows[r].joint, index)) rowOfBone[index] = r;
    }
    for (const auto& [selection, mesh] : SkinnedSelections(scene, character)) {
      const std::vector<uint32_t>& flags = selection->GetSelectionArray();
      const std::vector<CVertexWeightArray>& weights = ActiveWeights(mesh);
      for (size_t v = 0; v < weights.size() && v < flags.size(); ++v) {
        if (!flags[v]) continue;
        // The vertex number alone is not enough, since several meshes can have selections and each
        // counts its vertices from 0; the selection has to match too.
        const bool last = selection == lastSelection && v == lastVertex;
        for (const CVertexWeight& w : weights[v].WeightArray) {
          const auto it = rowOfBone.find(w.BoneIndex);
          if (it == rowOfBone.end()) continue;
          auto& row = rows[it->second];
          row.minWeight = std::min(row.minWeight, w.Weight);
          row.maxWeight = std::max(row.maxWeight, w.Weight);
          if (last) row.lastWeight = w.Weight;
        }
      }
    }
    // A joint no selected vertex carries.
    for (auto& row : rows)
      if (row.maxWeight < row.minWeight) row.minWeight = 0.f;
  }
  // The joint map stays: the rows are the same joints in the same order.
  const bool override = info->GetLockOverride();
  // Works on a copy and stores it as a whole. The override is read before and written back after,
  // so updating the numbers leaves it as UpdateLocks set it.
  info->SetWeightTable(std::move(rows));
  info->SetLockOverride(override);
  Invalidate();
}

// The cell backgrounds go down before the base class paints the rows, or they would cover the
// text. They run to the bottom of the list even where there are no rows, and each ends at top + h
// - 2, which leaves a gap before the next one at top + h.
void CSkinningWeightList::Paint() {
  FollowCurrent();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (engine && _columnWidth > 0) {
    const QRectangle draw = GetDrawRect();
    const int h = GetItemHeight();
    const int w = _columnWidth;
    const int c = _columnOrigin;
    for (int top = draw.top; top <= draw.bottom; top += h) {
      const int bottom = top + h - 2;
      engine->DrawRect(QRectangle(draw.left, top, c - 1, bottom), CInterfaceDrawEngine::colorBlack);
      engine->DrawRect(QRectangle(c + 1, top, c + w, bottom), CInterfaceDrawEngine::colorBlack);
      engine->DrawRect(QRectangle(c + w + 2, top, c + 2 * w + 1, bottom), CInterfaceDrawEngine::colorBlack);
      engine->DrawRect(QRectangle(c + 2 * w + 3, top, c + 3 * w + 2, bottom),
                       CInterfaceDrawEngine::colorBlack);
    }
  }
  CRenderListCtrl::Paint();
}

void CSkinningWeightList::DrawItem(QRectangle const& rect, unsigned index, RGBAi const&) {
  CSkinWorkshopInfo* info = _info.Get();
  CRenderingFont* font = rowpaint::TextFont();
  if (!info || !font || index >= info->GetWeightTable().size()) return;
  const CSkinWorkshopInfo::JointRow& row = info->GetWeightTable()[index];
  // A negative maximum is the placeholder for "no vertex picked last". An unused joint has a
  // maximum of 0 instead and is still drawn, as "0.".
  if (row.maxWeight < 0.f) return;
  const RGBAi colour =
      row.lastWeight >= 0.00001f ? CInterfaceDrawEngine::colorText : CInterfaceDrawEngine::colorTextDim;
  const int y = rect.bottom + 1 - font->GetLineHeight();
  const int windowLeft = GetWindowRect().left;
  const float noLimit = 3.0e38f;
  auto paint = [&](float value, int cellRight) {
    const QString text = FormatWeight(value);
    int x = cellRight - rowpaint::TextWidth(text);
    if (text.endsWith(QLatin1Char('2'))) ++x;
    rowpaint::PaintFadingText(text, x, y, colour, noLimit, windowLeft);
  };
  // Only the outer columns are painted here; the middle one belongs to the row's edit control.
  // Both numbers take their colour from the last vertex's weight, so a joint can be dimmed
  // although its maximum is well above 0.
  paint(row.minWeight, _columnOrigin + _columnWidth);
  paint(row.maxWeight, _columnOrigin + 3 * _columnWidth + 2);
}

// Replaces the selection among the joints that carry weight. A selected joint whose maximum is 0
// or -1 is not deselected, so joints listed only because they are selected stay in the list.
void CSkinningWeightList::SelectDataArray(std::vector<unsigned> const& rows) {
  CSkinWorkshopInfo* info = _info.Get();
  if (!info) return;
  const auto& table = info->GetWeightTable();
  std::vector<CDataObject*> deselect;
  for (const auto& row : table)
    if (row.joint && row.joint->IsSelected() && row.maxWeight > 0.00001f) deselect.push_back(row.joint);
  std::vector<CDataObject*> select;
  for (unsigned r : rows)
    if (r < table.size() && table[r].joint) select.push_back(table[r].joint);
  CUserActionManager* actions = CUserActionManager::Get();
  // Deselecting comes first: a joint that is in both lists ends up selected again, whereas the
  // reverse order would leave it deselected. Empty lists run no action.
  if (!deselect.empty())
    actions->ExecuteAction(CActionDeselectObjectArray::ActionInfo,
                           CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&deselect)),
                           nullptr);
  if (!select.empty())
    actions->ExecuteAction(CActionSelectObjectArray::ActionInfo,
                           CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&select)), nullptr);
  Invalidate();
}

void CSkinningWeightList::OnRightClickMenu(QPoint point, unsigned part) {
  // Only a click on a row opens the menu.
  if (part == 0 || part == 0xFFFFFFFFu) return;
  // Parts count the visible rows from 1, so the scroll position has to be added: part 3 with the
  // list scrolled by 10 is row 12.
  const unsigned index = part - 1 + static_cast<unsigned>(GetScrollPos(0));
  if (index >= GetCount()) return;
  unsigned selectedJoints = 0;
  if (CSelectionManager* manager = Scene() ? CSelectionManager::Get(Scene()) : nullptr) {
    std::vector<CSelection*> selections;
    manager->GetSelectionList(selections, nullptr);
    for (CSelection* s : selections)
      if (s && dynamic_cast<CJoint*>(s->GetParent())) ++selectedJoints;
  }
  // The entry for all selected joints appears only from two joints upwards; with one it would do
  // the same as MenuSelectInfluenced.
  unsigned entries[] = {MenuAttach,
                        MenuSelectInfluenced,
                        selectedJoints > 1 ? unsigned(MenuSelectInfluencedByAll) : CContextMenu::EntryLeftOut,
                        CContextMenu::EntrySeparator,
                        MenuSelectPartners,
                        0};
  auto* menu = new CContextMenu(new CContextMenuCallback<CRenderListCtrl>(this), entries, 0, 0, 0, 0);
  menu->Open(point, nullptr);
}

// The entries work on the joint selected last, or on all selected joints, and not on the row that
// was clicked; the row index only serves to reject a call without a row. With no joint selected
// last, the single-joint entries do nothing.
void CSkinningWeightList::OnContextMenuClicked(unsigned, unsigned index, unsigned id, void*) {
  if (index == 0xFFFFFFFFu) return;
  CJoint* last = LastSelectedJoint();
  switch (id) {
    case MenuAttach:
      if (last) Run(CActionAttachVertices::ActionInfo, CParamList(1, new CParameterDirect<CJoint*>(last)));
      break;
    case MenuSelectInfluenced: {
      if (!last) break;
      std::vector<CJoint*> joints{last};
      Run(CActionSelectInfluencedVertices::ActionInfo,
          CParamList(1, new CParameterDirect<std::vector<CJoint*>*>(&joints)));
      break;
    }
    case MenuSelectInfluencedByAll: {
      // Gathers joints from the scene's whole selection list, so selected joints without a row in
      // this list are included, and passes them to a single action instead of running one per
      // joint.
      std::vector<CJoint*> joints;
      if (CSelectionManager* manager = Scene() ? CSelectionManager::Get(Scene()) : nullptr) {
        std::vector<CSelection*> selections;
        manager->GetSelectionList(selections, nullptr);
        for (CSelection* s : selections)
          if (auto* joint = s ? dynamic_cast<CJoint*>(s->GetParent()) : nullptr) joints.push_back(joint);
      }
      if (!joints.empty())
        Run(CActionSelectInfluencedVertices::ActionInfo,
            CParamList(1, new CParameterDirect<std::vector<CJoint*>*>(&joints)));
      break;
    }
    case MenuSelectPartners:
      if (last)
        Run(CActionSelectPartnerInfluences::ActionInfo, CParamList(1, new CParameterDirect<CJoint*>(last)));
      break;
    default:
      break;
  }
}
