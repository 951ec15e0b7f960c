#pragma once

// Tables of functions that cross between the application and the library. The library exports
// FBXMeshImport; the application fills the other four with its own static functions over its
// own opaque handles. Tables are passed by reference and never copied or changed.
#include "Kestrune/Kestrune/ExchangeTypes.h"

#include <vector>

class QString;

// Mesh reading by mesh handle (the handle that AddMesh received). Arrays returned through the
// Import* entries are allocated with array new, also when empty, and belong to the caller, who
// releases them with array delete; lists passed as vectors are filled in place of what they held,
// so that a caller keeps a large index list without copying it. Layer names stay valid until
// DeleteImporter.
struct FBXMeshImportTable {
  // Number of control points.
  int (*GetVertexSize)(void* mesh);
  // Control point `index`; (0, 0, 0, 0) outside the control points.
  Vector4 (*GetVertex)(void* mesh, unsigned int index);
  int (*GetPolygonCount)(void* mesh);
  // Corners of a polygon; -1 outside the polygons.
  int (*GetPolygonSize)(void* mesh, unsigned int polygon);
  // Material index of a polygon; -1 when the mesh has no material element or the polygon has no
  // entry.
  int (*GetPolygonMaterial)(void* mesh, unsigned int polygon);
  // Control point of a polygon corner; -1 outside the mesh.
  int (*GetVertexIndex)(void* mesh, unsigned int polygon, unsigned int corner);
  int (*GetMaterialCount)(void* mesh);
  // Material handle `index` of the mesh's node; null outside.
  void* (*GetMaterial)(void* mesh, unsigned int index);
  // The layer readers return the mapping code of the last layer read (0 when none was).
  int (*ImportNormals)(void* mesh, unsigned int& layerCount, Vector4*& normals, unsigned long& count,
                       unsigned int*& indices);
  int (*ImportSmoothings)(void* mesh, unsigned int& layerCount, int*& values, unsigned long& count);
  int (*ImportColors)(void* mesh, unsigned int& layerCount, Vector4*& colors, unsigned long& count,
                      unsigned int*& indices);
  int (*ImportUVs)(void* mesh, unsigned int& layerCount, const char**& layerNames, Vector2*& uvs,
                   unsigned long& count, unsigned int*& indices);
  // The same layers read as the file keeps them, when every layer of the kind maps by polygon
  // corner (normals: exactly one layer): `values` holds value 0, the value of a missing entry,
  // followed by the layers' converted direct values (a value equal to the one before it stored
  // once); `indices` holds one entry per corner and layer (GetPolygonVertexCount × layers, layer by
  // layer) naming the corner's value, the same value that ImportNormals or ImportUVs gives that
  // corner; `indexCount` is its size. No corner is expanded, so values shared through an index
  // array stay shared. False, with nothing allocated and `indices` as it was, when a layer does
  // not map by corner; the caller then reads the layers with ImportNormals or ImportUVs.
  bool (*ImportNormalsByCorner)(void* mesh, Vector4*& normals, unsigned long& valueCount,
                                std::vector<unsigned int>& indices, unsigned long& indexCount);
  bool (*ImportUVsByCorner)(void* mesh, unsigned int& layerCount, const char**& layerNames, Vector2*& uvs,
                            unsigned long& valueCount, std::vector<unsigned int>& indices,
                            unsigned long& indexCount);
  // Every polygon in one call, as GetPolygonSize, GetVertexIndex and GetPolygonMaterial give them
  // one at a time: `sizes` holds each polygon's corner count (a negative size as 0), `corners` the
  // control point of each of those corners, polygon after polygon (0xFFFFFFFF, -1 as unsigned,
  // where GetVertexIndex gives -1; `cornerCount` is its size), and `materials` each polygon's
  // material index. False, with nothing allocated and `corners` as it was, for a null mesh.
  bool (*ImportPolygons)(void* mesh, int*& sizes, std::vector<unsigned int>& corners, int*& materials,
                         unsigned long& polygonCount, unsigned long& cornerCount);
};

// The application's scene settings, for the frame-rate check and the writer.
struct SceneInfoInterface {
  void (*GetSceneName)(QString& name);
  unsigned int (*GetFrameRate)();
  bool (*IsASCIIMode)();
  bool (*IsEmbedMedia)();
  void (*OpenImportDialog)(unsigned int applicationRate, unsigned int fileRate);
  // The application allocates the text with array new; the library releases it.
  void (*GetVersion)(char** version);
};

// The application's node tree, for the writer.
struct NodeInfoInterface {
  const char* (*GetName)(void* node);
  void (*ComputeMRSKey)(void* node);
  void (*GetTranslation)(Vector4& translation);
  void (*GetRotation)(Vector4& rotation);
  void (*GetScale)(Vector4& scaling);
  void (*DeleteCurrentMRSKey)();
  void* (*GetParent)(void* node);
  unsigned int (*GetChildrenCount)(void* node);
  void* (*GetChild)(void* node, unsigned int index);
  int (*GetType)(void* node);
  int (*GetInheritTransformType)(void* node);
  float (*GetNearPlane)(void* camera);
  float (*GetFarPlane)(void* camera);
};

// The application's meshes, for the writer.
struct MeshInfoInterface {
  const Vector4* (*GetVertex)(void* mesh, unsigned int index);
  unsigned int (*GetVertexCount)(void* mesh);
  const Vector4* (*GetNormal)(void* mesh, unsigned int index);
  unsigned int (*GetNormalI)(void* mesh, unsigned int index);
  unsigned int (*GetNormalIArrayCount)(void* mesh);
  unsigned int (*GetNormalLayersCount)(void* mesh);
  int (*GetSmoothing)(void* mesh, unsigned int index);
  unsigned int (*GetSmoothingCount)(void* mesh);
  unsigned int (*GetSmoothingLayersCount)(void* mesh);
  const Vector4* (*GetColor)(void* mesh, unsigned int index);
  unsigned int (*GetColorI)(void* mesh, unsigned int index);
  unsigned int (*GetColorIArrayCount)(void* mesh);
  unsigned int (*GetColorLayersCount)(void* mesh);
  const Vector2* (*GetUV)(void* mesh, unsigned int index);
  unsigned int (*GetUVI)(void* mesh, unsigned int index);
  unsigned int (*GetUVIArrayCount)(void* mesh);
  unsigned int (*GetUVLayersCount)(void* mesh);
  const QString* (*GetUVLayersNameArray)(void* mesh);
  unsigned int (*GetPolygonSize)(void* mesh, unsigned int polygon);
  unsigned int (*GetPolygonVertexIndex)(void* mesh, unsigned int polygon, unsigned int corner);
  unsigned int (*GetPolygonMaterial)(void* mesh, unsigned int polygon);
  unsigned int (*GetPolygonCount)(void* mesh);
  const unsigned int* (*GetVertexIndex)(void* mesh, unsigned int index);
  const unsigned int* (*GetMaterial)(void* materialMap, void* mesh, unsigned int index);
  unsigned int (*GetMaterialCount)(void* mesh);
  bool (*HasVertexWeight)(void* mesh);
  unsigned int (*GetVertexWeightCount)(void* mesh, unsigned int vertex);
  void (*GetVertexWeightInfo)(void* mesh, unsigned int vertex, unsigned int weight,
                              unsigned int* jointIndices, unsigned int& jointCount, float& value);
  unsigned int (*GetJointCount)(void* mesh);
  void* (*GetJoint)(void* mesh, unsigned int index);
  void (*GetJointBindPoseGTM)(void* mesh, unsigned int joint, Matrix4& matrix);
  void (*GetMeshBindPoseGTM)(void* mesh, Matrix4& matrix);
  bool (*IsMeshExportedSkinned)(void* mesh);
  unsigned int (*GetBlendshapeChannelsCountAndAllocateExportTempArrays)(void* mesh);
  unsigned int (*GetBlendshapeChannelNameAndShapesCount)(unsigned int channel, QString& name);
  unsigned int (*GetShapeNameAndPointsCount)(void* mesh, unsigned int channel, unsigned int shape,
                                             QString& name);
  void (*GetShapePointsAndWeight)(void* mesh, unsigned int channel, unsigned int shape, Vector4* points,
                                  float& weight, void* fbxShape);
  void* (*GetCorrespondingFbxShapeAndWeight)(unsigned int channel, unsigned int shape, float& weight);
  unsigned int (*GetBlendshapeChannelAnimation)(void* animation, unsigned int channel, unsigned int shape,
                                                void* layer, float*& times, float*& values);
  void (*ClearBlendshapeExportArrays)();
  // Passed unchanged as the first argument of GetMaterial.
  void* materialMap;
};

// The application's animations, for the writer.
struct AnimationInfoInterface {
  bool (*IsBaked)(void* animation);
  int (*GetLayerCount)(void* animation);
  void* (*GetLayerId)(void* animation, int index);
  const char* (*GetLayerName)(void* animation, void* layer);
  float (*GetLayerWeight)(void* animation, void* layer);
  bool (*GetLayerMutedInfo)(void* animation, void* layer);
  bool (*IsAdditiveLayer)(void* animation, void* layer);
  void (*GetRefPoseInfo)(void* animation, unsigned int joint, float* values);
  unsigned int (*GetTranslateKeyCount)(void* animation, void* layer, unsigned int joint);
  void (*GetTranslateKeyInfo)(void* animation, void* layer, unsigned int joint, unsigned int key, float& time,
                              float* values, unsigned int* interpolations, float* slopesOut,
                              float* slopesNextIn);
  unsigned int (*GetRotateKeyCount)(void* animation, void* layer, unsigned int joint);
  void (*GetRotateKeyInfo)(void* animation, void* layer, unsigned int joint, unsigned int key, float& time,
                           float* values);
  unsigned int (*GetScaleKeyCount)(void* animation, void* layer, unsigned int joint);
  void (*GetScaleKeyInfo)(void* animation, void* layer, unsigned int joint, unsigned int key, float& time,
                          float* values, unsigned int* interpolations, float* slopesOut, float* slopesNextIn);
  unsigned int (*GetFOVKeyCount)(void* animation, void* layer, unsigned int joint);
  void (*GetFOVKeyInfo)(void* animation, void* layer, unsigned int joint, unsigned int key, float& time,
                        float& value, unsigned int& interpolation, float& slopeOut, float& slopeNextIn);
  unsigned int (*GetJointCount)(void* animation);
  void* (*GetJoint)(void* animation, unsigned int index);
  void* (*GetCameraTarget)(void* animation, unsigned int joint);
};

static_assert(sizeof(FBXMeshImportTable) == 15 * sizeof(void*), "FBXMeshImportTable layout");
static_assert(sizeof(SceneInfoInterface) == 6 * sizeof(void*), "SceneInfoInterface layout");
static_assert(sizeof(NodeInfoInterface) == 13 * sizeof(void*), "NodeInfoInterface layout");
static_assert(sizeof(MeshInfoInterface) == 41 * sizeof(void*) &&
                  offsetof(MeshInfoInterface, materialMap) == 40 * sizeof(void*),
              "MeshInfoInterface layout");
static_assert(sizeof(AnimationInfoInterface) == 19 * sizeof(void*), "AnimationInfoInterface layout");
