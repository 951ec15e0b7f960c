#pragma once

#include <QString>

class CDataObject;

// A handler of an additional file format, made by its registration for one run and deleted by the
// caller afterwards.
class CFileFormatHandler {
 public:
  virtual ~CFileFormatHandler() = default;
  // Runs the handler on `scene` (the current scene) with `path`, which may be empty.
  virtual void Run(CDataObject* scene, const QString& path) = 0;
};

// The registration of an additional file format. A static object of a derived class enters the
// registry of CFileFormatManager when it is constructed and leaves it when it is destroyed. The
// application menu lists, as extra export entries, the handlers whose second text is empty.
class CFileFormatHandlerRegBase {
 public:
  // Stores both texts and registers (creating the registry when needed).
  CFileFormatHandlerRegBase(const QString& name, const QString& secondText);
  CFileFormatHandlerRegBase(const CFileFormatHandlerRegBase&) = delete;
  CFileFormatHandlerRegBase& operator=(const CFileFormatHandlerRegBase&) = delete;
  // Unregisters (a registry is created first if none exists).
  virtual ~CFileFormatHandlerRegBase();

  // A new handler object, owned by the caller.
  virtual CFileFormatHandler* CreateHandler() const = 0;

  const QString& GetName() const { return _name; }
  const QString& GetSecondText() const { return _secondText; }
  // Listed in the application menu: the second text is empty.
  bool IsListedInMenu() const { return _secondText.isEmpty(); }

 private:
  QString _name;
  QString _secondText;
};
