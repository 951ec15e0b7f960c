#pragma once

// Owner of the channel adapters of CMRSKey (CMRSKey::AdaptersList and AdaptersMap). Created on
// first use; released at exit by the singleton destruction manager.
class CMRSKeyStaticsManager {
 public:
  static CMRSKeyStaticsManager* Get();
  static CMRSKeyStaticsManager* GetOrNot() { return _Instance; }
  // Frees the seven adapters, empties the list and the map, and destroys the manager.
  static void Release();

 private:
  CMRSKeyStaticsManager() = default;
  ~CMRSKeyStaticsManager();
  static CMRSKeyStaticsManager* _Instance;
};
