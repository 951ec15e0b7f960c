#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "objectmodel/VersionNumber.h"

#include <QString>

#include <cstdint>
#include <vector>

class CStream;

// The root of every stored tree of data objects: a scene document, the preferences, a shortcut
// table, an animation exchange file. It saves its tree in the container format, loads a tree back,
// remembers the version of the file it loaded (every upgrade of old data is gated by it), answers
// path lookups from the root and keeps the document state that the object model consults (loading,
// undo suspended).
//
// Used by one thread at a time: the thread running the command that loads or saves it.
class CFileObject : public CDataObject {
  POM_DATA_OBJECT(CFileObject)

 public:
  // Deepest nesting of objects a file may hold; deeper files are refused.
  static constexpr int MaxObjectDepth = 2000;

  // A new, untitled document root named "Scene", its own document root, without parent.
  CFileObject();
  ~CFileObject() override;

  // Reads a container file from `stream` (opened for reading) and attaches its top-level objects as
  // the last children of `parent`, or of this root when `parent` is null. The caller runs
  // NotifyFileLoaded afterwards. A damaged, truncated or hostile file throws std::runtime_error (an
  // unknown class, a bad index, a count larger than the data, a file cut short) after removing
  // every object this call attached: the tree is then as it was, and so are the file version and
  // the loading state.
  virtual void Load(CStream& stream, CDataObject* parent);
  // Writes a container file to `path`: `object` and its subtree as the single top-level object, or,
  // without object, every stored child of this root. With `useSaveClasses` each object is written
  // as the class its GetPOANSaveClassReg names. The file at `path` is replaced at once by the new
  // one: at every instant it holds the old or the new document; a symbolic link (or a chain of
  // them) is followed, so the file it ends at is replaced and the links stay. Every failure answers
  // false, never throws, and leaves the target as it was; GetLastSaveError() then says why, with
  // the path and the system's reason: the new file cannot be made beside the target or cannot
  // replace it, a write is refused (full disk), the links loop or end in a missing file, the
  // document exceeds the format's 4 GiB limit. After a success, scratch files of the same target
  // older than this process, left by a save that was killed, are removed. `keepModified` leaves the
  // document's saved mark alone.
  virtual bool Save(const QString& path, CDataObject* object, bool useSaveClasses, bool keepModified);
  // The post-load step, run by the owner after Load: the CDataObject walk over the tree, then the
  // upgrades of files of older versions.
  void NotifyFileLoaded() override;
  // Tears the document down: the further owned objects, references, deletion notices, children,
  // then the root itself.
  void Destroy() override;

  // The object section writer and reader.
  void SaveHierarchyFromObject(CStream& stream, CDataObject* object, bool useSaveClasses);
  void SaveChildrenRec(CStream& stream, CDataObject* object, bool useSaveClasses);
  void LoadHierarchyRec(CStream& stream, CDataObject* parent);
  // Reads the version header; a header that fails the range test (or a file shorter than it)
  // gives the version -1.3.2.0 and rewinds the stream to where the header began.
  void LoadVersionNumber(CStream& stream);

  const VersionNumber& GetFileVersion() const { return _version; }
  // File version strictly before (year, package, minor, wip); the platform is ignored.
  bool VersionNumberIsStrictlyPreviousTo(short year, short package, short minor, short wip) const;
  bool VersionNumberIsEqualToCurrentCurrentVersionNumber() const;

  // The object reached from this root through the names of `fullName` cut at every "/", or null.
  // The empty path answers this root; a trailing "/" adds no segment.
  CDataObject* GetObjectFromFullName(const QString& fullName) const;

  // Whether the document differs from its last save, by its undo history (false without one).
  bool IsModified() const;

  void SetLoading(bool loading);
  bool IsLoading() const { return (GetObjectFlags() & ObjectFlagDocumentLoading) != 0; }
  void SetUndoSuspended(bool suspended);
  bool IsUndoSuspended() const { return (GetObjectFlags() & ObjectFlagUndoSuspended) != 0; }
  bool IsUntitled() const { return _untitled; }
  void SetUntitled(bool untitled) { _untitled = untitled; }
  // The document's scene child (none at creation).
  CDataObject* GetScene() const { return _scene; }
  void SetScene(CDataObject* scene) { _scene = scene; }
  int32_t GetCurrentFrame() const { return _currentFrame; }
  void SetCurrentFrame(int32_t frame) { _currentFrame = frame; }
  // Data objects owned by the document outside its tree; destroyed first by Destroy.
  void AddOwnedObject(CDataObject* object) { _ownedObjects.push_back(object); }
  // Why the last Save answered false; empty after a successful one.
  const QString& GetLastSaveError() const { return _lastSaveError; }

  // Member and hierarchy subscriptions, shared by all documents (see CSubscriptorRegistry).
  static void RegisterGeneralSubscriptor(const CMemberAtomBase* member, CAccessorSubscriptor* subscriptor,
                                         const CDataObjectRegBase* registration) {
    CSubscriptorRegistry::RegisterGeneralSubscriptor(member, subscriptor, registration);
  }
  static void UnregisterGeneralSubscriptor(const CMemberAtomBase* member, CAccessorSubscriptor* subscriptor,
                                           const CDataObjectRegBase* registration) {
    CSubscriptorRegistry::UnregisterGeneralSubscriptor(member, subscriptor, registration);
  }
  static void RegisterClassSubscriptor(const CDataObjectRegBase* registration,
                                       CAccessorSubscriptor* subscriptor) {
    CSubscriptorRegistry::RegisterClassSubscriptor(registration, subscriptor);
  }
  static void UnregisterClassSubscriptor(const CDataObjectRegBase* registration,
                                         CAccessorSubscriptor* subscriptor) {
    CSubscriptorRegistry::UnregisterClassSubscriptor(registration, subscriptor);
  }
  static void RegisterHierarchySubscriptor(CHierarchySubscriptor* subscriptor) {
    CSubscriptorRegistry::RegisterHierarchySubscriptor(subscriptor);
  }
  static void UnregisterHierarchySubscriptor(CHierarchySubscriptor* subscriptor) {
    CSubscriptorRegistry::UnregisterHierarchySubscriptor(subscriptor);
  }

  // Upgrades of files written by older versions. NotifyFileLoaded runs every registered step once,
  // after the tree's own post-load step, in ascending order (steps of equal order in the order of
  // their registration). A step tests the file version itself (VersionNumberIsStrictlyPreviousTo)
  // and leaves newer files alone. The classes the steps convert live in higher folders, which
  // register their steps during static initialisation of the shared library:
  //   const bool registered = CFileObject::RegisterUpgradeStep(CFileObject::UpgradeOrderScene, &Fn);
  // An exception thrown by a step leaves NotifyFileLoaded and the later steps do not run.
  using UpgradeFunction = void (*)(CFileObject& document);
  // The places of the document's own steps, by the versions they upgrade; a folder's step takes
  // one of them or a value in between.
  enum UpgradeOrder : int {
    UpgradeOrderObjects = 100,                      // upgrades the objects make of their own content, first
    UpgradeOrderOldIKControllers = 200,             // before -1.3.6.5: old IK controllers are erased
    UpgradeOrderFirstReverseFootControllers = 300,  // before 1.2.0.0: first reverse-foot controllers
    UpgradeOrderControllersAndTracksV2000 = 400,    // before 19.3.1.0: old controllers and tracks
    UpgradeOrderScene = 1000,                       // upgrades of the scene's own content, last
  };
  // Adds `upgrade` at `order`; a function already registered keeps its first place. Answers true
  // (so that it can initialise a namespace-scope constant). Not for use while NotifyFileLoaded runs.
  static bool RegisterUpgradeStep(int order, UpgradeFunction upgrade);
  // Removes `upgrade` from the steps (nothing when it is not registered).
  static void UnregisterUpgradeStep(UpgradeFunction upgrade);
  // The registered steps in the order NotifyFileLoaded runs them.
  static std::vector<UpgradeFunction> GetUpgradeSteps();

 private:
  void LoadChildren(CStream& stream, CDataObject* parent, int depth, std::vector<CDataObject*>* attached);
  // The writing of Save, whose failures throw or answer false with _lastSaveError set.
  bool WriteFile(const QString& path, CDataObject* object, bool useSaveClasses);
  void WriteRecord(CStream& stream, CDataObject* object, CDataObjectRegBase* registration,
                   bool useSaveClasses);

  VersionNumber _version;
  bool _untitled = true;
  CDataObject* _scene = nullptr;
  int32_t _currentFrame = 0;
  std::vector<CDataObject*> _ownedObjects;
  QString _lastSaveError;
};
