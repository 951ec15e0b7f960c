#pragma once

// The library-wide holder of the FBX manager, and the two tables that pair the standard FBX
// material properties with the members of MaterialPhongInfo.
#include <cstddef>

namespace fbxsdk {
class FbxManager;
}

// One row of a material property table: the FBX property name, the byte offset of the
// MaterialPhongInfo member that holds it, and whether that member is a ColorProperty (else a
// FactorProperty).
struct MaterialPropertyRow {
  const char* property;
  size_t offset;
  bool color;
};

class CFbxSdkManager {
 public:
  // The singleton, made on first use together with its FBX manager; null when the manager
  // cannot be made (nothing else is left behind then).
  static CFbxSdkManager* Get();
  // The singleton when it exists, else null.
  static CFbxSdkManager* GetOrNot();
  // Destroys the FBX manager (and every object made with it) and the singleton at once, whatever
  // its users (the application's exit). Does nothing when there is none.
  static void Release();

  // The open importer and every open exporter hold the manager: each takes a hold right after
  // Get() and gives it back with RemoveUser(), so that the manager lives while any of them uses it.
  void AddUser() { ++mUsers; }
  // Gives back one hold on the current manager and releases the manager with the last one. Does
  // nothing when there is no manager.
  static void RemoveUser();

  fbxsdk::FbxManager* GetManager() const { return mManager; }
  // Number of the current manager: it grows by one with every manager made, so that an owner of
  // objects can tell whether the manager it used is still the one alive.
  static unsigned int GetGeneration() { return _Generation; }

  // The 15 Lambert rows and the 5 Phong rows, in their fixed order; they never change.
  static const MaterialPropertyRow* GetPropertyMatchLambert();
  static int GetPropertyMatchLambertSize();
  static const MaterialPropertyRow* GetPropertyMatchPhong();
  static int GetPropertyMatchPhongSize();

  // How the FBX manager is made; tests replace it to see a failure. Null restores the default.
  using ManagerFactory = fbxsdk::FbxManager* (*)();
  static void SetManagerFactory(ManagerFactory factory);

 private:
  explicit CFbxSdkManager(fbxsdk::FbxManager* manager) : mManager(manager) {}
  ~CFbxSdkManager();
  CFbxSdkManager(const CFbxSdkManager&) = delete;
  CFbxSdkManager& operator=(const CFbxSdkManager&) = delete;

  static CFbxSdkManager* _Instance;
  static unsigned int _Generation;
  fbxsdk::FbxManager* mManager;
  int mUsers = 0;
};
