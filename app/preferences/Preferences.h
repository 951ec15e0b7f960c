#pragma once

#include "objectmodel/Atom.h"

#include <QString>

#include <map>

class CDataObject;
class CDataObjectRegBase;
class CDialogPosition;
class CFileObject;
class CMainPreferences;
class CPreferenceNodeRegBase;

// All user preferences: one preferences document, a document root written in the container format
// to "preferences.pom" in the application data folder. Its children are the main node
// (CMainPreferences: recent files, default frame rate, dialog positions) and one node per
// registered preference-node class (CPreferenceNode), which every subsystem reads through
// GetPrefNode<T>() and changes through member accessors. The document's undo stays suspended for
// its whole life: no preference change ever enters an undo history.
//
// A singleton: the document is loaded on first use (GetPreferences), a file that cannot be read is
// moved aside and replaced by defaults, and the document is saved at application end (OnDestroy)
// and whenever the user changes a preference in the preferences window (OnPreferenceChanged).
// No lock: read and changed on the GUI thread and by actions running on the action worker thread,
// one at a time.
class CPreferences {
 public:
  // "preferences", ".pom" and "_RENAMED_%1.pom" (%1: the number of a file moved aside).
  static const QString _filename;
  static const QString _filenameExtension;
  static const QString _filenameExtensionRenamed;
  // The interface contexts by index: 0 "Rigging", 1 "Animation". Dialog positions are stored per
  // context under these names.
  static const CAtom InterfaceContexts[2];

  // The instance, created empty (no document) on first call.
  static CPreferences* Get();
  static CPreferences* GetOrNot() { return _Instance; }
  // Frees the instance. A document still open (OnDestroy not run) is destroyed without being
  // saved. The registry of node classes stays: its registrations live for the whole run.
  static void Release();

  // Enters `registration` under `key`; an equal key replaces the registration it held. Called by
  // every CPreferenceNodeRegBase during static initialisation; touches nothing but the registry.
  static void RegisterPrefNodeClass(float key, CPreferenceNodeRegBase* registration);
  // The registrations in ascending key order (the preferences window lists its pages by it).
  static const std::map<float, CPreferenceNodeRegBase*>& GetRegistrations();
  // True for the node classes kept outside this document (the shortcut preferences live in the
  // shortcut file).
  static bool IsKeptOutsideDocument(const CDataObjectRegBase* registration);

  // The main node, loading the document on the first call (after completing the class registry,
  // without which no member is read or saved). Null only when the main node was removed from the
  // tree since.
  CMainPreferences* GetPreferences();
  // The node of registered class T (loading the document first when needed). Every registered class
  // except the shortcut preferences always has its node.
  template <class T>
  T* GetPrefNode() {
    return static_cast<T*>(GetPrefNodeOfClass(T::ClassReg()));
  }
  // The first child of the document root of that class or a derived one, or null.
  CDataObject* GetPrefNodeOfClass(const CDataObjectRegBase* registration);
  // The document, or null before the first load and after OnDestroy.
  CFileObject* GetDocument() const { return _document; }

  // Saves the document (loading it first when needed) to `path`, or to the default path when
  // `path` is null, through an atomic replace: the target holds the old or the new file at every
  // instant. False when the file could not be written (a developer warning tells why); never
  // throws.
  bool SavePreferences(const QString* path = nullptr);
  // The save-on-change entry point: the preferences window's controls and commands call it after
  // they changed a member of `object`. When `object` belongs to the preferences document, the
  // document is saved to the default path at once, so that a crash loses no setting; answers
  // whether it was written. Any other object (or none) does nothing and answers false.
  bool OnPreferenceChanged(const CDataObject* object);
  // Application end: when a document exists, saves it to the default path and destroys it.
  void OnDestroy();
  // The singleton destructor's message step: OnDestroy when a document exists.
  void OnDestroyMessage();

  // Puts `path` at the head of the main node's recent files (see CMainPreferences::InsertRecentFile).
  void AddRecentFile(const QString& path);

  // The stored placement of the dialog named `dialogName` (its registration's name atom) in
  // `context` (one of InterfaceContexts), or null; creates nothing. A dialog `sharedByContexts`
  // (registration flag bit 0, the Spinner) has one placement for both contexts, directly below the
  // main node; the others have one per context folder.
  CDialogPosition* GetDialogPositionOrNot(const CAtom& context, const CAtom& dialogName,
                                          bool sharedByContexts);
  // The same, creating the placement (and the context folder) when missing. Null only when the
  // document has no main node.
  CDialogPosition* GetDialogPosition(const CAtom& context, const CAtom& dialogName, bool sharedByContexts);

  // <application data folder>/preferences.pom
  static QString GetDefaultPath();

 private:
  CPreferences() = default;
  ~CPreferences();

  void Load();
  // A new, empty document root whose undo is suspended.
  static CFileObject* NewDocument();
  // Replaces the document that failed to load by a new one and moves the file at `path` aside.
  void RecoverFromDamagedFile(const QString& folder, const QString& path);
  // Creates the main node when missing, then every missing registered node in key order.
  void AddMissingNodes();

  CFileObject* _document = nullptr;
  static CPreferences* _Instance;
};
