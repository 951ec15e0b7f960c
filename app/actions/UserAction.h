#pragma once

class CParamList;
class CParamListBase;
class CUserActionInfoBase;

// The base of every user command. An action changes data objects only through member accessors
// and hierarchy operations, which feed the open undo step; it never opens or closes undo steps
// itself (the action manager closes the step after the GUI message that ran it).
//
// Declaring an action (see POM_USER_ACTION):
//   class CActionHideAll : public CUserAction {
//     POM_USER_ACTION(CActionHideAll)
//    public:
//     void Execute(const CParamListBase& params, CParamList** results) override;
//   };
//   // in CActionHideAll's source file:
//   CUserActionInfo<CActionHideAll> CActionHideAll::ActionInfo("CActionHideAll", 0);
//
// A class may also declare the statics CanSelfExec(), SelfExec() and, for interactive tools,
// CanActivate(), hiding the defaults below; the registration templates call them.
class CUserAction {
 public:
  CUserAction() = default;
  CUserAction(const CUserAction&) = delete;
  CUserAction& operator=(const CUserAction&) = delete;
  virtual ~CUserAction();

  // The command. Reads its arguments from `params` by position (ReadParams), exactly as its callers
  // pass them. `results` may be null; when it is not, the action may store a new CParamList of
  // results through it, which the caller reads and deletes. Runs on a worker thread unless the
  // registration has flag 0x40 or the action is a step of a mouse drag. Reports failures through
  // the log and progress manager; an exception that leaves Execute on the worker thread is caught
  // by the manager, reported as an error and what the command changed is reverted.
  virtual void Execute(const CParamListBase& params, CParamList** results) = 0;
  // The class's own registration (its static ActionInfo).
  virtual CUserActionInfoBase& GetActionInfo() const = 0;

  // Whether the command can run now without parameters (shortcut, button); also enables a button
  // bound to it.
  static bool CanSelfExec() { return true; }
  // The parameterless entry: gathers the parameters from the current document, selection or
  // preferences and runs the command through CUserActionManager::ExecuteAction.
  static void SelfExec() {}
  // Interactive tools: whether the tool can be switched on now.
  static bool CanActivate() { return true; }
};

// Declares the registration of action class C (its static ActionInfo, a CUserActionInfo<C>) and
// GetActionInfo. First in the class body; leaves the body in private access. Interactive tools use
// POM_INTERACTIVE_USER_ACTION. The registration templates are in UserActionInfo.h.
#define POM_USER_ACTION(C)                              \
 public:                                                \
  static CUserActionInfo<C> ActionInfo;                 \
  CUserActionInfoBase& GetActionInfo() const override { \
    return ActionInfo;                                  \
  }                                                     \
                                                        \
 private:

#define POM_INTERACTIVE_USER_ACTION(C)                  \
 public:                                                \
  static CInteractiveUserActionInfo<C> ActionInfo;      \
  CUserActionInfoBase& GetActionInfo() const override { \
    return ActionInfo;                                  \
  }                                                     \
                                                        \
 private:
