#pragma once

class CServiceBase;

// The registration of one service class: a static object whose constructor enters it with the
// service manager. The manager creates the service through CreateService when services are
// initialised.
class CServiceBaseInfoBase {
 public:
  CServiceBaseInfoBase();
  CServiceBaseInfoBase(const CServiceBaseInfoBase&) = delete;
  CServiceBaseInfoBase& operator=(const CServiceBaseInfoBase&) = delete;
  // Leaves the manager, which destroys the service made from this registration.
  virtual ~CServiceBaseInfoBase();

  // A new service, owned by the caller (the service manager).
  virtual CServiceBase* CreateService() const = 0;
};
