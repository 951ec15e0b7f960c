#pragma once
// One member of one data object that a control shows and edits: the reference to the object (its
// owner hears the object's changes and deletion), the member, reading the member's up-to-date
// storage and writing a new value, through the given member edit command when the object belongs
// to a scene (one logged, undoable step) and through an accessor otherwise.

#include "objectmodel/Atom.h"
#include "objectmodel/Reference.h"

#include <atomic>

class CAtom;
class CDataObject;
class CMemberAtomBase;
class CRefOwner;
class CRenderControl;
class CUserActionInfoBase;

class CBoundMember {
 public:
  // `object` and `member` may be null: there is then no value to read or write.
  CBoundMember(CRefOwner* owner, CDataObject* object, const CMemberAtomBase* member);

  CDataObject* GetObject() const { return _object.Get(); }
  void SetObject(CDataObject* object) { _object = object; }
  void Clear() { _object = nullptr; }
  const CMemberAtomBase* GetMember() const { return _member; }
  void SetMember(const CMemberAtomBase* member) { _member = member; }
  // Binds to `scene` and to its member named as the current member (a descriptor of any class with
  // that member name serves): on-scene controls follow the current document this way. Answers
  // whether the object changed; a scene without the member leaves no member to read or write.
  bool FollowScene(CDataObject* scene);
  // Whether a change of member `name` of `target` concerns this binding.
  bool Concerns(const CDataObject* target, const CAtom& name) const;

  // The member's storage after DoUpdateMemberValue; null without an object or a member, or when
  // the member's value type is not `valueType`.
  const void* Read(const CAtom& valueType) const;

  // Write `value`; nothing without an object or member or for a member of another value type.
  // `action` is the member edit command used when the object belongs to a scene.
  void Write(const CUserActionInfoBase& action, float value) const;
  void Write(const CUserActionInfoBase& action, int value) const;
  void Write(const CUserActionInfoBase& action, unsigned int value) const;
  void Write(const CUserActionInfoBase& action, unsigned short value) const;
  void Write(const CUserActionInfoBase& action, const CAtom& value) const;

 private:
  CReference<CDataObject> _object;
  const CMemberAtomBase* _member;
  // The member name an on-scene binding looks up on each scene it follows.
  CAtom _memberName;
};

namespace boundmember {

// For change notices, which may arrive on the command worker thread: on the GUI thread the control
// is invalidated; on another thread only `stale` is set and the host's repaint flag, the control
// tree being left alone (the control's OnRefresh, on the GUI thread, then invalidates it with
// InvalidateIfStale, so that a texture-cached parent draws again too).
void InvalidateFromAnyThread(CRenderControl* control, std::atomic<bool>& stale);
void InvalidateIfStale(CRenderControl* control, std::atomic<bool>& stale);

// The scene of the current document as the dialog manager follows it; null without one (or
// before the dialog manager exists).
CDataObject* CurrentScene();

}  // namespace boundmember
