#pragma once

#include <map>

class CFileObject;
class CServiceBase;
class CServiceBaseInfoBase;

// The registered services and the hooks that the action manager calls around every action. A
// singleton (created on first use, released at exit). Services are created together by
// InitServices once the application is initialised; before that every hook reaches nothing. Hooks
// run the services in the order of their registrations' addresses. GUI thread only.
class CServiceManager {
 public:
  static CServiceManager* Get();
  static CServiceManager* GetOrNot() { return _Instance; }
  // Destroys every created service, then the manager (registrations stay, the map goes with it).
  static void Release();

  // Enters a registration with no service yet. A registration entered again loses the service it
  // had, which is destroyed.
  void RegisterService(CServiceBaseInfoBase* info);
  // Removes a registration and destroys its service (a registration that dies before the manager).
  void UnregisterService(CServiceBaseInfoBase* info);

  // Creates the service of every registration that has none yet.
  void InitServices();

  void OnBeforeAction();
  void OnEndAction(CFileObject* document);
  void OnFinalizeAction();

 private:
  CServiceManager() = default;
  ~CServiceManager();

  // Registration -> its service (null until created); the manager owns the services.
  std::map<CServiceBaseInfoBase*, CServiceBase*> _services;
  static CServiceManager* _Instance;
};
