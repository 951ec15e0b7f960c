#include "app/actions/UserActionManager.h"

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/internal/UserActionManagerImpl.h"
#include "app/selection/internal/SceneSelection.h"
#include "app/services/LogProgressManager.h"
#include "app/services/ServiceManager.h"
#include "app/workspace/WorkspaceHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/ObjectModelHooks.h"
#include "objectmodel/SingletonDestruction.h"
#include "objectmodel/UndoRedoManager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QThread>

#include <exception>
#include <map>
#include <memory>

const CAtom CUserActionManager::AfterCommandEvent("After Command");
const CAtom CUserActionManager::InteractiveCommandChangedEvent("Interactive Command Changed");
const CAtom CUserActionManager::PaintSettingChangedEvent("Paint Setting Changed");

CUserActionManager* CUserActionManager::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CUserActionManager);

namespace {

// The registrations by name atom. Reached through a function so that registrations made during
// static initialisation find it constructed; it outlives every registration, since the first
// registration completes only after it.
std::map<uint32_t, CUserActionInfoBase*>& Registry() {
  static std::map<uint32_t, CUserActionInfoBase*> registry;
  return registry;
}

// The registered name of the camera move, whose tool only sets the active tool aside.
const CAtom& CameraMoveName() {
  static const CAtom name("CameraMove");
  return name;
}

// Cursor owner kinds of the GL host.
constexpr int CursorKindWithdraw = 0;
constexpr int CursorKindTool = 6;
// RefreshCursorOwner flags.
constexpr int CursorRefreshAll = 1;
constexpr int CursorReplaceOwner = 2;
constexpr int CursorSelect = 4;

bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// Runs one command's Execute, turning an exception into a failure with its message.
void RunCatching(CUserAction* action, const CParamListBase& params, CParamList** results, bool& failed,
                 QString& error) {
  try {
    action->Execute(params, results);
  } catch (const std::exception& e) {
    failed = true;
    error = QString::fromLocal8Bit(e.what());
  } catch (...) {
    failed = true;
  }
}

bool PushWaitCursor() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  return true;
}

void RefreshCursorOwner(int flags, int kind, const QCursor& cursor) {
  if (auto refresh = UserActionHooks().refreshCursorOwner) refresh(flags, kind, cursor);
}

// The character that holds `object` (the object itself or an ancestor), or null.
CDataObject* FindCharacter(const CDataObject* object) {
  auto findCharacter = ObjectModelHooks().findCharacter;
  return object && findCharacter ? findCharacter(object) : nullptr;
}

// The first character of the subtree in depth-first pre-order, the root first.
CDataObject* FirstCharacter(CDataObject* root) {
  if (FindCharacter(root) == root) return root;
  for (CDataObject* child : root->GetChildren())
    if (CDataObject* character = FirstCharacter(child)) return character;
  return nullptr;
}

// The workspace's open documents in opening order (none while no workspace exists).
std::vector<CFileObject*> OpenDocuments() {
  std::vector<CFileObject*> documents;
  if (const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot())
    for (size_t i = 0; i < workspace->GetDocumentCount(); ++i)
      documents.push_back(workspace->GetDocument(unsigned(i)));
  return documents;
}

// The workspace's current document, or null (also while no workspace exists).
CFileObject* CurrentDocument() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? workspace->GetCurrentDocument() : nullptr;
}

}  // namespace

CUserActionManager* CUserActionManager::Get() {
  if (!_Instance) _Instance = new CUserActionManager;
  return _Instance;
}

void CUserActionManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CUserActionManager::CUserActionManager() : _impl(new Impl) {}

CUserActionManager::~CUserActionManager() {
  // The manager owns the open drag's action (unless the active tool serves as it) and the tools.
  if (_impl->mouseAction != _impl->activeTool) delete _impl->mouseAction;
  delete _impl->activeTool;
  delete _impl->suspendedTool;
  delete _impl;
}

// Registry ---------------------------------------------------------------------------------------

void CUserActionManager::RegisterAction(const QString& name, CUserActionInfoBase* info) {
  static const QString prefix = QStringLiteral("CAction");
  const QString registered = name.startsWith(prefix) ? name.mid(prefix.size()) : name;
  const CAtom atom(registered);
  info->SetAtom(atom);
  Registry().emplace(atom.GetId(), info);
}

void CUserActionManager::UnregisterAction(CUserActionInfoBase* info) {
  auto& registry = Registry();
  auto it = registry.find(info->GetAtom().GetId());
  if (it != registry.end() && it->second == info) registry.erase(it);
}

CUserActionInfoBase* CUserActionManager::GetActionInfoBase(const CAtom* name) {
  if (!name) return nullptr;
  auto& registry = Registry();
  auto it = registry.find(name->GetId());
  return it == registry.end() ? nullptr : it->second;
}

std::vector<CUserActionInfoBase*> CUserActionManager::GetActionInfos() {
  std::vector<CUserActionInfoBase*> infos;
  for (const auto& entry : Registry()) infos.push_back(entry.second);
  return infos;
}

// Running commands -------------------------------------------------------------------------------

void CUserActionManager::ExecuteAction(const CUserActionInfoBase& info, const CParamListBase& params,
                                       CParamList** results) {
  Impl& d = *_impl;
  CUserAction* created = nullptr;
  const unsigned flags = info.CreateAction(&created);
  std::unique_ptr<CUserAction> action(created);
  if (!action) {
    qWarning() << "Command" << info.GetAtom().GetName() << "makes no action object and is not run";
    return;
  }

  // A command started from inside another command's Execute on the worker is part of that command:
  // it runs inline, under the outer command's log line and undo step.
  if (d.worker.IsWorkerThread()) {
    action->Execute(params, results);
    return;
  }
  // Any other thread would change the documents beside the GUI thread and the worker.
  if (!OnGuiThread()) {
    qWarning() << "Command" << info.GetAtom().GetName()
               << "refused: commands start on the GUI thread or inside a running command";
    return;
  }
  // Events processed while a command runs must not start a second one: it would change the same
  // documents as the worker at the same time.
  if (d.runningAction) {
    qWarning() << "Command" << info.GetAtom().GetName() << "discarded: another command is running";
    return;
  }

  d.currentFlags = flags;
  if (flags & CUserActionInfoBase::FlagSynchronous) {
    action->Execute(params, results);
    return;
  }
  if (d.mouseAction) return;  // a drag is open: the command is discarded

  if (!(flags & CUserActionInfoBase::ServicesMask)) CServiceManager::Get()->OnBeforeAction();
  if (d.pendingName.IsNull()) d.messageLogStart = d.logLines.size();
  // The line is held while the command runs, so a crash report carries it.
  StoreAction(WriteAction(info.GetAtom(), params));
  RunOnWorker(info, action.get(), params, results);
}

void CUserActionManager::RunOnWorker(const CUserActionInfoBase& info, CUserAction* action,
                                     const CParamListBase& params, CParamList** results) {
  Impl& d = *_impl;
  const CUserActionHooks& hooks = UserActionHooks();
  d.runningAction = action;
  if (hooks.setIdlePaused) hooks.setIdlePaused(true);
  const bool cursorPushed = PushWaitCursor();

  bool failed = false;
  QString error;
  d.worker.Run([&] { RunCatching(action, params, results, failed, error); });

  // What the command logged on the worker is shown before the command is closed.
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot()) log->DeliverThreadRequests();
  if (failed) RevertFailedMessage(info, error);

  if (d.pendingName.IsNull()) d.pendingName = info.GetAtom();
  d.runningAction = nullptr;
  std::vector<std::function<void()>> waiting;
  waiting.swap(d.afterRunning);
  for (const auto& work : waiting) work();

  if (cursorPushed) QGuiApplication::restoreOverrideCursor();
  if (hooks.setIdlePaused) hooks.setIdlePaused(false);
  if (hooks.invalidateMainFrame) hooks.invalidateMainFrame();
}

void CUserActionManager::RevertFailedMessage(const CUserActionInfoBase& info, const QString& error) {
  Impl& d = *_impl;
  const QString name = info.GetAtom().GetName();
  const QString text = error.isEmpty()
                           ? QStringLiteral("The command %1 failed and was undone.").arg(name)
                           : QStringLiteral("The command %1 failed and was undone: %2").arg(name, error);
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogError, false);

  // The open undo step holds everything the pending message changed so far; reverting it gives the
  // documents back as they were before the message. The step stays open and closes empty.
  for (CFileObject* document : OpenDocuments()) CUndoRedoManager::Get()->UndoCurrent(document);
  // The lines of the reverted commands go too, so that a replay of the log gives these documents.
  while (d.logLines.size() > d.messageLogStart) RemoveAction();
}

bool CUserActionManager::ExecuteAction(const CAtom& name, const CParamListBase& params,
                                       CParamList** results) {
  CUserActionInfoBase* info = GetActionInfoBase(&name);
  if (!info) return false;
  ExecuteAction(*info, params, results);
  return true;
}

bool CUserActionManager::ExecuteActionSelf(const CAtom& name) {
  CUserActionInfoBase* info = GetActionInfoBase(&name);
  if (!info || !info->CanSelfExec()) return false;
  info->SelfExec();
  return true;
}

// Mouse drags ------------------------------------------------------------------------------------

void CUserActionManager::BeginMouseAction(const CUserActionInfoBase& info) {
  Impl& d = *_impl;
  if (d.mouseAction) EndMouseAction();
  CUserAction* action = nullptr;
  if (d.activeTool && &d.activeTool->GetActionInfo() == &info)
    action = d.activeTool;
  else
    info.CreateAction(&action);
  if (!action) return;
  d.mouseAction = action;
  d.mouseName = info.GetAtom();
  d.mouseLogLine.clear();
  CServiceManager::Get()->OnBeforeAction();
}

void CUserActionManager::ExecuteMouseAction(const CParamListBase& params, CParamList** results) {
  Impl& d = *_impl;
  if (!d.mouseAction) return;
  CFileObject* document = CurrentDocument();
  // Every step starts from the state before the drag: the step keeps one open undo step.
  if (document) CUndoRedoManager::Get()->UndoCurrent(document);

  // The step's line is held while it runs (a crash report carries it) but not counted.
  d.mouseLogLine = WriteAction(d.mouseName, params);
  d.logLines.push_back(d.mouseLogLine);
  {
    struct LineRemover {
      std::vector<QString>& lines;
      ~LineRemover() { lines.pop_back(); }
    } remover{d.logLines};
    d.mouseAction->Execute(params, results);
  }
  OnEndAction();
  // Views follow the drag step by step.
  if (document) CUndoRedoManager::Get()->NotifyMemberChanges(document);
}

void CUserActionManager::EndMouseAction() {
  Impl& d = *_impl;
  if (!d.mouseAction) return;
  CServiceManager::Get()->OnFinalizeAction();
  if (CUndoRedoManager::Get()->FinalizeAction(d.mouseName, 0) && !d.mouseLogLine.isEmpty())
    StoreAction(d.mouseLogLine);
  if (d.mouseAction != d.activeTool) delete d.mouseAction;
  d.mouseAction = nullptr;
  d.mouseName = CAtom();
  d.mouseLogLine.clear();
}

bool CUserActionManager::IsMouseActionOpen() const {
  return _impl->mouseAction != nullptr;
}

// Interactive tools ------------------------------------------------------------------------------

void CUserActionManager::BeginInteractiveAction(const CUserActionInfoBase& info) {
  Impl& d = *_impl;
  if (d.activeTool && info.GetAtom() == CameraMoveName() && !d.suspendedTool) {
    d.suspendedTool = d.activeTool;
    d.activeTool = nullptr;
  }
  // Switching off the active tool gives back a tool set aside; that one is switched off too, or it
  // would be lost under the new tool.
  while (d.activeTool) EndInteractiveAction();
  CInteractiveUserAction* tool = nullptr;
  info.CreateInteractiveAction(&tool);
  d.activeTool = tool;
  CNotifyDispatcher::Get()->Send(InteractiveCommandChangedEvent);
}

void CUserActionManager::EndInteractiveAction() {
  Impl& d = *_impl;
  if (!d.activeTool) return;
  RefreshCursorOwner(CursorRefreshAll | CursorReplaceOwner | CursorSelect, CursorKindWithdraw, QCursor());
  // A drag run by the tool ends with it.
  if (d.mouseAction == d.activeTool) {
    d.mouseAction = nullptr;
    d.mouseName = CAtom();
    d.mouseLogLine.clear();
  }
  delete d.activeTool;
  d.activeTool = nullptr;
  CNotifyDispatcher::Get()->Send(InteractiveCommandChangedEvent);
  if (d.suspendedTool) {
    d.activeTool = d.suspendedTool;
    d.suspendedTool = nullptr;
  }
}

CInteractiveUserAction* CUserActionManager::GetActiveTool() const {
  return _impl->activeTool;
}

CInteractiveUserAction* CUserActionManager::GetSuspendedTool() const {
  return _impl->suspendedTool;
}

// Closing commands -------------------------------------------------------------------------------

void CUserActionManager::AfterMessage() {
  Impl& d = *_impl;
  if (!d.pendingName.IsNull()) {
    OnEndAction();
    if (!(d.currentFlags & CUserActionInfoBase::ServicesMask)) CServiceManager::Get()->OnFinalizeAction();
    const bool recorded = CUndoRedoManager::Get()->FinalizeAction(d.pendingName, d.currentFlags);
    // Only a line of the pending message is removed (a failed message has removed its lines).
    if (!recorded && !(d.currentFlags & CUserActionInfoBase::FlagKeepLogLine) &&
        d.logLines.size() > d.messageLogStart)
      RemoveAction();
    d.pendingName = CAtom();
    if (d.activeTool)
      RefreshCursorOwner(CursorReplaceOwner, CursorKindTool, d.activeTool->GetActionCursor());
    else
      RefreshCursorOwner(CursorReplaceOwner, CursorKindWithdraw, QCursor());
  }
  if (!d.runningAction && !d.mouseAction) {
    CLogProgressManager::Get()->UpdateProgress(0.f);
    CNotifyDispatcher* dispatcher = CNotifyDispatcher::Get();
    dispatcher->Send(AfterCommandEvent);
    dispatcher->SendPostedEvents();
    if (d.logSize > LogSizeLimit) WriteActionLog();
  }
}

void CUserActionManager::OnEndAction() {
  for (CFileObject* document : OpenDocuments()) OnEndAction(document);
}

void CUserActionManager::OnEndAction(CFileObject* document) {
  if (!document) return;
  if (_impl->mouseAction) CServiceManager::Get()->OnEndAction(document);
  ChooseCurrentCharacter(document);
}

void CUserActionManager::ChooseCurrentCharacter(CFileObject* document) {
  const CWorkspaceHooks& scenes = WorkspaceHooks();
  CDataObject* scene = document->GetScene();
  if (scene && !(scenes.isScene && scenes.isScene(scene))) scene = nullptr;
  CDataObject* current = scene && scenes.currentCharacter ? scenes.currentCharacter(scene) : nullptr;
  CDataObject* character = current;
  if (scene) {
    character = nullptr;
    std::vector<CDataObject*> selected;
    sceneselection::GetSelectedObjects(scene, selected);
    if (!selected.empty()) character = FindCharacter(selected.front());
    if (!character) character = current ? current : FirstCharacter(scene);
    if (character != current) {
      if (scenes.setCurrentCharacter) scenes.setCurrentCharacter(scene, character);
      sceneselection::DeselectAllAnims(scene);
    }
  }
  if (auto end = UserActionHooks().endActionForCharacter) end(document, character);
}

const CAtom& CUserActionManager::GetPendingActionName() const {
  return _impl->pendingName;
}

unsigned CUserActionManager::GetCurrentFlags() const {
  return _impl->currentFlags;
}

bool CUserActionManager::CurrentActionIsUndoRedoDiscarded() const {
  return (_impl->currentFlags & CUserActionInfoBase::FlagNoUndoStep) != 0;
}

bool CUserActionManager::IsActionRunning() const {
  return _impl->runningAction != nullptr;
}

void CUserActionManager::RunWhenNoActionRuns(std::function<void()> work) {
  if (_impl->runningAction)
    _impl->afterRunning.push_back(std::move(work));
  else
    work();
}
