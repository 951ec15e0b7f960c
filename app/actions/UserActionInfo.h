#pragma once

#include "app/actions/UserActionInfoBase.h"

// Reports a registered name to the analytics client (through the installed hook).
void SendActionInformation(const CAtom& name);

// The registration of an ordinary action class T (derived from CUserAction). Defined once, as T's
// static ActionInfo, in T's own source file:
//   CUserActionInfo<CActionHideAll> CActionHideAll::ActionInfo("CActionHideAll", 0);
template <class T>
class CUserActionInfo : public CUserActionInfoBase {
 public:
  CUserActionInfo(const QString& name, unsigned flags) : CUserActionInfoBase(name, flags) {}
  CUserActionInfo(const char* name, unsigned flags) : CUserActionInfoBase(QString::fromLatin1(name), flags) {}

  unsigned CreateAction(CUserAction** action) const override {
    *action = new T;
    return GetFlags();
  }
  bool CanSelfExec() const override { return T::CanSelfExec(); }
  // Reports the name to analytics, then runs T::SelfExec().
  void SelfExec() const override {
    SendActionInformation(GetAtom());
    T::SelfExec();
  }
};

// The registration of an interactive tool class T (derived from CInteractiveUserAction). It makes
// no object through CreateAction: a tool is started only through BeginInteractiveAction. Flag 0x10
// is always set.
template <class T>
class CInteractiveUserActionInfo : public CUserActionInfoBase {
 public:
  CInteractiveUserActionInfo(const QString& name, unsigned flags)
      : CUserActionInfoBase(name, flags | FlagInteractive) {}
  CInteractiveUserActionInfo(const char* name, unsigned flags)
      : CUserActionInfoBase(QString::fromLatin1(name), flags | FlagInteractive) {}

  unsigned CreateInteractiveAction(CInteractiveUserAction** action) const override {
    T* tool = new T;
    *action = tool;
    tool->OnActivateAction();
    return GetFlags();
  }
  bool CanActivate() const override { return T::CanActivate(); }
};
