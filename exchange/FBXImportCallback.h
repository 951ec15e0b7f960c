#pragma once

// The application's side of an FBX import: the library walks the file and calls this object, which
// builds characters, joints, cameras, dummies, meshes, materials, textures and blendshapes in the
// scene and keeps the tables that link the library's opaque handles to what it built. After the
// walk the import command completes skinning and bind poses and compacts the meshes through it.

#include "Kestrune/Kestrune/ExchangeCallbacks.h"
#include "Kestrune/Kestrune/ExchangeTables.h"
#include "exchange/FBXAnimImport.h"
#include "objectmodel/ValueTypes.h"
#include "scene/MRSKey.h"

#include <QString>

#include <cstddef>
#include <map>
#include <set>
#include <vector>

class CAnimStack;
class CAnimTrackBase;
class CAnimation;
class CBlendshape;
class CBlendshapeController;
class CCharacter;
class CDataObject;
class CMaterial;
class CMesh;
class CObject3D;
class CScene;
class CTexture;

// The library's mesh, skin and blendshape queries that the import reads, as one set of function
// pointers so that the reading can be driven by other sources than the library.
struct FbxImportQueries {
  const FBXMeshImportTable* mesh;
  int (*skinDeformerCount)(void* mesh);
  int (*clusterCount)(void* mesh, unsigned skin);
  void (*clusterInfo)(void* mesh, unsigned skin, unsigned cluster, ClusterInfo& info, Vector4* rows);
  void (*meshBindGTM)(void* mesh, unsigned skin, unsigned cluster, Vector4* rows);
  int (*blendshapeCount)(void* mesh);
  void* (*blendshape)(void* mesh, unsigned index, QString& name);
  int (*channelCount)(void* blendshape);
  void* (*channel)(void* blendshape, unsigned index, QString& name);
  int (*targetShapeCount)(void* channel);
  void* (*targetShape)(void* channel, unsigned index, QString& name, float& fullWeight);
  int (*shapeVertexCount)(void* shape);
  int (*shapeNormalCount)(void* shape);
  void (*shapeVerticesAndNormals)(void* shape, Vector4*& points, Vector4*& normals);

  // The queries of the Kestrune library.
  static const FbxImportQueries* Kestrune();
};

class CFBXImportCallback : public FBXImporterCallback {
 public:
  CFBXImportCallback(CDataObject* scene, const QString& fileName,
                     const FbxImportQueries* queries = FbxImportQueries::Kestrune());
  virtual ~CFBXImportCallback();
  CFBXImportCallback(const CFBXImportCallback&) = delete;
  CFBXImportCallback& operator=(const CFBXImportCallback&) = delete;

  // The callback of the running import, made with these arguments when there is none (an existing
  // one is returned unchanged).
  static CFBXImportCallback* GetCallBack(CDataObject* scene, const QString& fileName);
  // Destroys the running import's callback, if any.
  static void EraseCallBackInstance();

  void SetFrameLength(float seconds) { _frameLength = seconds; }
  float GetFrameLength() const { return _frameLength; }

  // ---- FBXImporterCallback ----
  void* AddBone(void* parent, void* node, const QString& name, Vector4 t, Vector4 r, Vector4 s,
                int noScaleInheritance) override;
  void AddCameraAndTargetAndHideJoint(void* parent, void* cameraNode, void*& camera, const QString& name,
                                      Vector4 t, Vector4 r, Vector4 s, float nearPlane, float farPlane,
                                      int noScaleInheritance, void* targetNode, void*& target,
                                      const QString& targetName, Vector4 targetT, Vector4 targetR,
                                      Vector4 targetS, int targetNoScaleInheritance) override;
  void AddDefaultCameraTarget(void* camera) override;
  // A new key collector for an animation whose layers the library merged; valid until the next
  // CreateAnim.
  AnimImport* CreateAnim(const QString& name) override;
  // A new animation read layer by layer; its position in the layered list goes into `animation`
  // and is returned.
  int CreateLayeredAnim(const QString& name, int& animation) override;
  // A new layer collector of layered animation `animation`; null for a position outside the list.
  AnimImport* AddLayerToAnim(int animation, const QString& name) override;
  void AddMaterial(void* material, const MaterialPhongInfo& info, bool unknownType) override;
  void* AddMesh(void* parent, const QString& name, void* mesh, Vector4 t, Vector4 r, Vector4 s,
                int noScaleInheritance) override;
  void* AddDummy(void* parent, const QString& name, Vector4 t, Vector4 r, Vector4 s, int noScaleInheritance,
                 bool hasSkeletonBelow, bool fromOtherAttribute) override;
  // Forwards the percentage to the progress display; the text is not shown.
  void UpdateProgress(float percent, const QString& status) override;
  // The controller made for a blend-shape channel handle, or null.
  void* GetBlendshapeController(void* channel) override;

  // The object under which a joint or camera is placed: `parent` when it lies in a character; else a
  // new character named after the file's stem, into which the top of `parent`'s hierarchy moves.
  CObject3D* GetParentNodeAndUpdateFirstCharacter(void* parent);
  // Writes `object`'s local matrix from the file's transform and applies the scale-inheritance
  // rule of joints and cameras (0 clears the parent-scale compensation bits 0x2 and 0x4).
  static void UpdateObject3DLTMAndComposeMatrixMode(CObject3D* object, Vector4 t, Vector4 r, Vector4 s,
                                                    int noScaleInheritance, const Vector4* extraRotation);

  // Skin weights, mesh bind transforms and bind poses of every imported mesh; needs the open
  // importer.
  void UpdateSkinningInfo();
  // Merges equal layer values of every imported mesh.
  void OptimizeMeshes();
  // 1 runs the fix-ups of characters exported from DAZ software (DAZPostProcess); others nothing.
  void PostProcess(int postProcess);
  // Reshapes every character that a mesh of this import is bound to into the application's
  // conventions and retargets its imported animations onto the reshaped skeleton.
  void DAZPostProcess();

  // ---- Animation building, after the importer is gone ----
  // A set of key frames (ascending, each once), and what was made for it in one animation: its
  // layer and, per object, the channel bits written there.
  using FrameSet = std::vector<int32_t>;
  struct AnimStackInfo {
    CAnimStack* stack = nullptr;
    std::map<CObject3D*, unsigned> objects;
  };
  using StackerConfMap = std::map<FrameSet, AnimStackInfo>;
  // Per layer of a layered animation: frame -> object -> value.
  using LayerKeyTable = std::map<int32_t, std::map<CObject3D*, CMRSKey>>;

  // Turns the merged collectors into animations of the characters: one layer per distinct set of
  // key frames, keys relative to the reference pose; then reports the layers too long to keep and
  // keys on objects that cannot carry them.
  void CreateAnimsMergeLayers();
  // The same for layered collections: one layer per file layer with its weight and blend mode.
  void CreateAnimsWithLayers();
  // Splits every collector into one per owning character.
  void ParseAnims();
  void ParseLayeredAnims();
  // Moves the tracks of the collectors of `in` into per-character collectors appended to `out`.
  static void ParseLayers(std::vector<FBXAnimImport>& in, std::vector<FBXAnimImport>& out);
  const std::vector<FBXAnimImport>& GetAnims() const { return _anims; }
  const std::vector<FBXAnimLayeredAnimImport>& GetLayeredAnims() const { return _layeredAnims; }

  CCharacter* GetFirstCharacter() const { return _firstCharacter; }
  bool HasUnknownMaterial() const { return _unknownMaterial; }
  const QString& GetFileName() const { return _fileName; }
  // The media folder "<stem>.fbm" beside the file and the entries it held when the callback was made.
  const QString& GetMediaFolder() const { return _mediaFolder; }
  const std::set<QString>& GetMediaEntriesBefore() const { return _mediaBefore; }
  bool MediaFolderExistedBefore() const { return _mediaExisted; }
  // How many warnings the import posted about data it skipped.
  size_t GetSkippedDataWarnings() const { return _warnings; }

 private:
  void ImportBlendshapes(void* mesh, CMesh* target);
  CTexture* GetTexture(const QString& fileName);
  CDataObject* SharedFolder(bool textures);
  void Warn(const QString& text);

  // Building helpers (FbxImportAnimations.cpp).
  CAnimation* CreateAnimationFor(CCharacter* character, const QString& path);
  // The frame of each key, in key order.
  void KeyFrames(const FBXAnimImport::Keys& keys, std::vector<int32_t>& frames) const;
  // `frames` gets the distinct frames of the keys whose frames are `keyFrames`, `found` their stack.
  void FindInStackerConfMap(StackerConfMap::iterator& found, FrameSet& frames,
                            const std::vector<int32_t>& keyFrames, StackerConfMap& conf) const;
  AnimStackInfo& FindOrCreateStack(CAnimation* animation, const FrameSet& frames, StackerConfMap& conf);
  // One object's key frames and rotations, computed apart from the scene (side by side for many
  // objects), and the key values its channels write, held until they are written once per key.
  struct PreparedKeys;
  struct PendingKeys;
  void PrepareKeys(const FBXAnimImport::Tracks& tracks, bool camera, PreparedKeys& prepared) const;
  static void WritePendingKeys(PendingKeys& pending);
  void CreateTrackWithAutomaticLayer(CAnimation* animation, CObject3D* object,
                                     const FBXAnimImport::Keys& keys, const PreparedKeys& prepared,
                                     unsigned channel, unsigned bits, StackerConfMap& conf,
                                     PendingKeys& pending);
  void CreateRotateTrackWithAutomaticLayer(CAnimation* animation, CObject3D* object,
                                           const PreparedKeys& prepared, StackerConfMap& conf,
                                           PendingKeys& pending);
  void CreateTracksOnLayersWhereTargetIsAnimated(CAnimation* animation, CObject3D* dependent,
                                                 CObject3D* source, const FBXAnimImport::Tracks& sourceTracks,
                                                 StackerConfMap& conf);
  static CAnimTrackBase* CreateTrackIfNonExistent(CAnimStack* stack, CObject3D* object, unsigned bits);
  int32_t FinishAnimation(StackerConfMap& conf);
  void ReportAnimationFaults(bool queued);
  void CreateTrackInStack(CAnimStack* stack, CObject3D* object, const FBXAnimImport::Keys& keys,
                          unsigned bits, LayerKeyTable& table);
  void CreateRotateTrackInStack(CAnimStack* stack, CObject3D* object, const FBXAnimImport::Keys& x,
                                const FBXAnimImport::Keys& y, const FBXAnimImport::Keys& z,
                                LayerKeyTable& table);
  static void PopulateTracks(CAnimStack* stack, CObject3D* object, const LayerKeyTable& table, bool relative);
  int32_t Frame(float seconds) const;

  CDataObject* _scene;
  QString _fileName;
  const FbxImportQueries* _queries;
  float _frameLength = 1.f / 30.f;
  std::map<void*, CMesh*> _meshes;
  std::map<void*, CObject3D*> _nodes;
  std::map<void*, CMaterial*> _materials;
  std::map<unsigned, CTexture*> _textures;  // keyed by the atom of the file name
  std::map<CObject3D*, void*> _handles;
  std::map<void*, CBlendshapeController*> _blendshapeControllers;
  CCharacter* _firstCharacter = nullptr;
  bool _unknownMaterial = false;
  QString _mediaFolder;
  std::set<QString> _mediaBefore;
  bool _mediaExisted = false;
  size_t _warnings = 0;
  std::vector<FBXAnimImport> _anims;
  std::vector<FBXAnimLayeredAnimImport> _layeredAnims;
  std::set<CAnimStack*> _overLongStacks;
  bool _unsupportedKeys = false;

  static CFBXImportCallback* _callback;
};
