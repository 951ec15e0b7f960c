#pragma once

// The application's side of the FBX library's scene and node tables: plain static functions over
// opaque handles (a node handle is a data object of the scene). The scene table serves the import's
// frame-rate check and the writer; the node table lets the writer walk the exported hierarchy.

#include "Kestrune/Kestrune/ExchangeTables.h"
#include "exchange/ExchangeActions.h"

#include <QString>

#include <cstdint>
#include <set>

class CDataObject;
class CMRSKey;
class CScene;
struct VersionNumber;

class SceneInfo {
 public:
  static void GetSceneName(QString& name);
  static unsigned int GetFrameRate();
  static bool IsASCIIMode() { return _asciiMode; }
  static bool IsEmbedMedia() { return _embedMedia; }
  // Opens the frame-rate dialog for the import stored in _scene, _fileName and _postProcess.
  static void OpenImportDialog(unsigned int sceneFrameRate, unsigned int fileFrameRate);
  // The current document's version as "year.package.minor.wip", in a new array the library frees.
  static void GetVersion(char** version);
  // The four leading fields of `version`, signed, joined with ".".
  static QString VersionText(const VersionNumber& version);

  static bool _asciiMode;
  static bool _embedMedia;
  // The import waiting for the frame-rate dialog.
  static CScene* _scene;
  static QString _fileName;
  static CActionImportFBX::EPostProcess _postProcess;
};

class NodeExportInfo {
 public:
  // "Flags" bit of objects kept out of exported hierarchies.
  static constexpr uint32_t AuxiliaryFlag = 0x80;
  // Export flag: camera targets are not exported (cameras then carry a quarter turn about Y).
  static constexpr uint32_t NoCameraTargetsFlag = 0x40;

  static const char* GetName(void* node);
  static void ComputeMRSKey(void* node);
  static void GetTranslation(Vector4& translation);
  static void GetRotation(Vector4& rotation);
  static void GetScale(Vector4& scaling);
  static void DeleteCurrentMRSKey();
  static void* GetParent(void* node);
  static unsigned int GetChildrenCount(void* node);
  static void* GetChild(void* node, unsigned int index);
  // 0 no node, 1 mesh, 2 skeleton, 3 camera, 4 null node.
  static int GetType(void* node);
  static int GetInheritTransformType(void* node);
  static float GetNearPlane(void* camera);
  static float GetFarPlane(void* camera);

  // The export flags the node rules read.
  static uint32_t _exportFlags;
  // The key of the last ComputeMRSKey, until DeleteCurrentMRSKey.
  static CMRSKey* _currentKey;

  // Whether a joint is written as a null node: a skeleton root (its parent is no joint) that no
  // skin weight names and whose reference scale is not 1, such as the armature object of a
  // Blender file. FBX readers take a skeleton root's scale as a bone's and drop it, which would
  // shrink the whole skeleton. Reads the set of weighted joints that the export driver fills.
  static bool IsJointExportedAsNull(const CDataObject* joint);
  // The joints that skin weights name, filled by the export driver for one file; empty outside
  // an export (no joint is then written as a null node).
  static std::set<const CDataObject*> _weightedJoints;
};

extern const SceneInfoInterface SceneI;
extern const NodeInfoInterface NodeI;
