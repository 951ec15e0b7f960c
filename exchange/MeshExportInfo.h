#pragma once

// The application's side of the FBX library's mesh table: geometry and its layers, materials, skin
// weights with their joints and bind matrices, and blendshape channels, shapes and their animation,
// read from a CMesh handle. The blendshape entries keep their lists in static arrays that live from
// GetBlendshapeChannelsCountAndAllocateExportTempArrays to ClearBlendshapeExportArrays.

#include "Kestrune/Kestrune/ExchangeTables.h"

#include <map>
#include <vector>

class CBlendshape;
class CBlendshapeChannel;
class CJoint;
class CMaterial;
class CMesh;
class QString;

class MeshExportInfo {
 public:
  // The material index map of the export driver (the table's data entry).
  using MaterialMap = std::map<CMaterial*, unsigned int>;

  static const Vector4* GetVertex(void* mesh, unsigned int index);
  static unsigned int GetVertexCount(void* mesh);
  static const Vector4* GetNormal(void* mesh, unsigned int index);
  static unsigned int GetNormalI(void* mesh, unsigned int index);
  static unsigned int GetNormalIArrayCount(void* mesh);
  static unsigned int GetNormalLayersCount(void* mesh);
  static int GetSmoothing(void* mesh, unsigned int index);
  static unsigned int GetSmoothingCount(void* mesh);
  static unsigned int GetSmoothingLayersCount(void* mesh);
  static const Vector4* GetColor(void* mesh, unsigned int index);
  static unsigned int GetColorI(void* mesh, unsigned int index);
  static unsigned int GetColorIArrayCount(void* mesh);
  static unsigned int GetColorLayersCount(void* mesh);
  static const Vector2* GetUV(void* mesh, unsigned int index);
  static unsigned int GetUVI(void* mesh, unsigned int index);
  static unsigned int GetUVIArrayCount(void* mesh);
  static unsigned int GetUVLayersCount(void* mesh);
  static const QString* GetUVLayersNameArray(void* mesh);
  static unsigned int GetPolygonSize(void* mesh, unsigned int polygon);
  static unsigned int GetPolygonVertexIndex(void* mesh, unsigned int polygon, unsigned int corner);
  static unsigned int GetPolygonMaterial(void* mesh, unsigned int polygon);
  static unsigned int GetPolygonCount(void* mesh);
  static const unsigned int* GetVertexIndex(void* mesh, unsigned int index);
  static const unsigned int* GetMaterial(void* materialMap, void* mesh, unsigned int index);
  static unsigned int GetMaterialCount(void* mesh);
  // Skinned, and, for a mesh the program bound itself, its smooth skinning processed.
  static bool HasVertexWeight(void* mesh);
  static unsigned int GetVertexWeightCount(void* mesh, unsigned int vertex);
  // The influence's joint index, then the indices of its joint ancestors, nearest first.
  static void GetVertexWeightInfo(void* mesh, unsigned int vertex, unsigned int weight, unsigned int* joints,
                                  unsigned int& count, float& value);
  static unsigned int GetJointCount(void* mesh);
  // The joint itself when it is exported, else its nearest exported joint ancestor, else null.
  static void* GetJoint(void* mesh, unsigned int index);
  static void GetJointBindPoseGTM(void* mesh, unsigned int joint, Matrix4& matrix);
  static void GetMeshBindPoseGTM(void* mesh, Matrix4& matrix);
  static bool IsMeshExportedSkinned(void* mesh);
  static unsigned int GetBlendshapeChannelsCountAndAllocateExportTempArrays(void* mesh);
  static unsigned int GetBlendshapeChannelNameAndShapesCount(unsigned int channel, QString& name);
  static unsigned int GetShapeNameAndPointsCount(void* mesh, unsigned int channel, unsigned int shape,
                                                 QString& name);
  static void GetShapePointsAndWeight(void* mesh, unsigned int channel, unsigned int shape, Vector4* points,
                                      float& weight, void* fbxShape);
  static void* GetCorrespondingFbxShapeAndWeight(unsigned int channel, unsigned int shape, float& weight);
  static unsigned int GetBlendshapeChannelAnimation(void* animation, unsigned int channel, unsigned int shape,
                                                    void* layer, float*& times, float*& values);
  static void ClearBlendshapeExportArrays();

  // Sets the list of exported node handles (empty or null: every node is exported).
  static void FillExportedNodes(const std::vector<void*>* nodes) { _sExportedNodes = nodes; }
  static bool IsExported(const void* node);
  // The blendshape weight of a key with axis values (a, b) on a channel, in [0, 1].
  static float ChannelWeight(const CBlendshapeChannel* channel, float a, float b);

  static const std::vector<void*>* _sExportedNodes;
  static std::vector<CBlendshapeChannel*>* _sBlendshapeChannels;
  static std::vector<CBlendshape*>* _sAllShapes;
  static std::map<CBlendshape*, void*>* _sAlreadyExportedShapes;

 private:
  static CJoint* ResolveJoint(CMesh* mesh, unsigned int index);
  // The shape of channel `channel`, info `shape`, and its weight in percent.
  static CBlendshape* ShapeAndWeight(unsigned int channel, unsigned int shape, float& weight);
};

// The table, whose data entry the export driver points at its material index map.
extern MeshInfoInterface MeshI;
