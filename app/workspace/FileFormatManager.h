#pragma once

#include <set>

class CFileFormatHandlerRegBase;

// The registry of additional file formats: the set of registrations, ordered by identity, each
// once. The application defines no format of its own, so the registry is normally empty.
// A singleton (created on first use, released at exit). No lock: registrations happen during
// static initialisation and destruction or on the GUI thread.
class CFileFormatManager {
 public:
  static CFileFormatManager* Get();
  static CFileFormatManager* GetOrNot() { return _Instance; }
  static void Release();

  // Inserts the registration; one already registered stays once.
  void RegisterFormat(CFileFormatHandlerRegBase* registration);
  // Removes the registration when present; otherwise nothing.
  void UnregisterFormat(CFileFormatHandlerRegBase* registration);
  const std::set<CFileFormatHandlerRegBase*>& GetFormats() const { return _formats; }

 private:
  CFileFormatManager() = default;

  std::set<CFileFormatHandlerRegBase*> _formats;
  static CFileFormatManager* _Instance;
};
