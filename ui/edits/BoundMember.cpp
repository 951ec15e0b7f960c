/*
 * Ties a control to one member of one data object and funnels its reads and writes. A control
 * passes itself in as reference owner; Read updates the member and hands back its storage, and the
 * Write overloads share WriteValue, which picks the route by whether the object has a scene.
 * Change notices are filtered with Concerns, then go through the two invalidate helpers, which
 * hand a notice from another thread over to the GUI thread by a stale flag.
 */
#include "ui/edits/BoundMember.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/MemberAtom.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/core/RenderControl.h"

#include <QCoreApplication>
#include <QThread>

namespace {

template <class V>
void WriteValue(CDataObject* object, const CMemberAtomBase* member, const CUserActionInfoBase& action,
                const V& value) {
  // The cast below is unchecked, so the value type must be exactly V: an int sent to an unsigned
  // member is dropped, not converted.
  if (!object || !member || member->GetValueTypeAtom() != CTypeAtom<V>::GetAtom()) return;
  if (CDataObject* scene = object->GetScene()) {
    CUserActionManager::Get()->ExecuteAction(
        action,
        CParamList(3, new CParameterDirect<CDataObject*>(scene),
                   new CParameterDirect<CAtom>(member->GetNameAtom()), new CParameterDirect<V>(value)),
        nullptr);
    return;
  }
  CAccessorBase accessor(object, *member);
  *static_cast<V*>(accessor.GetValuePtr()) = value;
}

}  // namespace

CBoundMember::CBoundMember(CRefOwner* owner, CDataObject* object, const CMemberAtomBase* member)
    : _object(owner), _member(member) {
  _object = object;
  if (member) _memberName = member->GetNameAtom();
}

bool CBoundMember::FollowScene(CDataObject* scene) {
  if (scene == _object.Get()) return false;
  _object = scene;
  // The name outlives the descriptor: a scene lacking the member leaves _member null, and a later
  // scene that has it binds again.
  _member = scene && !_memberName.IsNull() ? scene->GetMemberData(_memberName) : nullptr;
  return true;
}

bool CBoundMember::Concerns(const CDataObject* target, const CAtom& name) const {
  return _member && target == _object.Get() && name == _member->GetNameAtom();
}

const void* CBoundMember::Read(const CAtom& valueType) const {
  CDataObject* object = _object.Get();
  if (!object || !_member || _member->GetValueTypeAtom() != valueType) return nullptr;
  object->DoUpdateMemberValue(*_member);
  return _member->GetPtr(static_cast<const CDataObjectBase*>(object));
}

void CBoundMember::Write(const CUserActionInfoBase& action, float value) const {
  WriteValue(_object.Get(), _member, action, value);
}
void CBoundMember::Write(const CUserActionInfoBase& action, int value) const {
  WriteValue(_object.Get(), _member, action, value);
}
void CBoundMember::Write(const CUserActionInfoBase& action, unsigned int value) const {
  WriteValue(_object.Get(), _member, action, value);
}
void CBoundMember::Write(const CUserActionInfoBase& action, unsigned short value) const {
  WriteValue(_object.Get(), _member, action, value);
}
void CBoundMember::Write(const CUserActionInfoBase& action, const CAtom& value) const {
  WriteValue(_object.Get(), _member, action, value);
}

namespace boundmember {

void InvalidateFromAnyThread(CRenderControl* control, std::atomic<bool>& stale) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    control->Invalidate();
    return;
  }
  // The flag is raised before the host is asked to repaint, so the refresh that follows finds it
  // set.
  stale = true;
  if (CControlHost* host = control->GetHost()) host->Invalidate();
}

void InvalidateIfStale(CRenderControl* control, std::atomic<bool>& stale) {
  // Exchange tests and clears in one step, so a notice landing just after it stays pending for the
  // next pass.
  if (stale.exchange(false)) control->Invalidate();
}

CDataObject* CurrentScene() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? manager->GetCurrentScene() : nullptr;
}

}  // namespace boundmember
