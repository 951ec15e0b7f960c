#pragma once

#include "mesh/Edge.h"
#include "mesh/Polygon.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "objectmodel/ValueTypes.h"
#include "render/RenderEnums.h"
#include "scene/Object3D.h"

#include <QString>

#include <glm/mat4x3.hpp>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

class CBlendshape;
class CBlendshapeFace;
class CCharacter;
class CCharacterPose;
class CBlendshapeFaceController;
class CJoint;
class CMaterial;
class CMeshDrawCaches;
namespace Geo3D {
struct Segment;
}

// The polygon mesh: vertices, polygons and their per-corner layers (normals, tangents, binormals,
// smoothing, colours, texture coordinates), materials, skin weights and blendshape data.
//
// A polygon's corners are corner indices; a corner addresses every per-corner array. A per-corner
// array with L layers holds L blocks of one entry per corner, block k for layer k. Members with
// flags 0x1D and 0x5D are computed: never stored, rebuilt on first read once out of date.
class CMesh : public CObject3D, public CAccessorSubscriptor {
  POM_DATA_OBJECT(CMesh)

 public:
  static CMemberArrayStructAtom<Vec4f> __VertexArray;
  static CMemberArrayStructAtom<CPolygon> __PolygonArray;
  static CMemberArrayStructAtom<uint32_t> __VertexIArray;
  static CMemberArrayStructAtom<Vec4f> __NormalArray;
  static CMemberArrayStructAtom<uint32_t> __NormalIArray;
  static CMemberStructAtom<uint32_t> __NormalLayersCount;
  static CMemberArrayStructAtom<Vec4f> __TangentArray;
  static CMemberArrayStructAtom<uint32_t> __TangentIArray;
  static CMemberStructAtom<uint32_t> __TangentLayersCount;
  static CMemberArrayStructAtom<Vec4f> __BinormalArray;
  static CMemberArrayStructAtom<uint32_t> __BinormalIArray;
  static CMemberStructAtom<uint32_t> __BinormalLayersCount;
  static CMemberArrayStructAtom<int32_t> __SmoothingArray;
  static CMemberStructAtom<uint32_t> __SmoothingLayersCount;
  static CMemberArrayStructAtom<Vec4f> __ColorArray;
  static CMemberArrayStructAtom<uint32_t> __ColorIArray;
  static CMemberStructAtom<uint32_t> __ColorLayersCount;
  static CMemberArrayStructAtom<Vec2f> __UVArray;
  static CMemberArrayStructAtom<uint32_t> __UVIArray;
  static CMemberStructAtom<uint32_t> __UVLayersCount;
  static CMemberArrayStructAtom<QString> __UVLayersNameArray;
  static CMemberRefArrayStructAtom<CMaterial> __MaterialArray;
  static CMemberStructAtom<bool> __Skinned;
  static CMemberStructAtom<bool> __SkinnedWithPomelia;
  static CMemberStructAtom<bool> __SmoothSkinningProcessed;
  static CMemberStructAtom<bool> __SkinnedMeshIsLocked;
  // Smooth and rigid skin weights: one influence list per vertex while skinned, empty otherwise.
  static CMemberArrayStructAtom<CVertexWeightArray> __SkinWeightArray;
  static CMemberArrayStructAtom<CVertexWeightArray> __RigidSkinWeightArray;
  static CMemberArrayStructAtom<uint32_t> __BlendshapeInteractiveFacesArrayLeftClick;
  static CMemberArrayStructAtom<uint32_t> __BlendshapeInteractiveFacesArrayMiddleClick;
  static CMemberArrayStructAtom<uint32_t> __BlendshapeInteractiveFacesArrayRightClick;
  // The distinct edges of the polygons, (smaller, larger) vertex index, sorted.
  static CMemberArrayStructAtom<CEdge> __EdgeArray;
  static CMemberRefStructAtom<CReference<CCharacterPose>> __BindPose;
  // Drawing caches: until the mesh draws, each holds the number of times it was recomputed.
  static CMemberStructAtom<uint32_t> ___compiledSkinning;
  static CMemberStructAtom<uint32_t> ___compiledBlendshapes;
  static CMemberStructAtom<uint32_t> ___compiledBlendshapesInteractiveFaces;
  static CMemberStructAtom<uint32_t> ___optimizedRenderInfo;
  static CMemberStructAtom<uint32_t> ___optimizedRenderSelectionInfo;
  // Per vertex: non-zero hides the vertex and every polygon that uses it.
  static CMemberArrayStructAtom<uint32_t> __SavedSelectedVerticesToHide;
  static CMemberRefArrayStructAtom<CBlendshape> __BlendshapeTargetArray;
  static CMemberStructAtom<Mat4f> __BlendshapeCameraPositionFromAnchor;
  // 0 while no blendshape point of view has been set.
  static CMemberStructAtom<float> __BlendshapeCameraDistanceFromAnchor;
  static CMemberRefStructAtom<CReference<CObject3D>> __BlendshapeCameraAnchor;
  static CMemberRefArrayStructAtom<CBlendshapeFace> __BlendshapeFaces;

  // Names of the child 3D object holding the blendshapes and of the child folder of face poses.
  static const char* const BlendshapesDummyName;
  static const char* const BlendshapeFacesDummyName;
  // Influences per vertex passed to the graphics card; more are reported.
  static constexpr uint32_t _sSkinMaxNbJointsPerVertex = 8;
  static constexpr uint32_t _sSkinNbFloatsByVertexAttribute = 4;
  // Meshes currently reported for vertices with too many influences (process-wide).
  static std::set<const CMesh*> _sMeshesWithTroubledSkinning;

  CMesh();
  ~CMesh() override;

  const std::vector<Vec4f>& GetVertexArray() const { return _vertexArray; }
  // Writes "VertexArray" through an accessor.
  void SetVertexArray(const std::vector<Vec4f>& vertices);
  const std::vector<CPolygon>& GetPolygonArray() const { return _polygonArray; }
  const std::vector<uint32_t>& GetVertexIArray() const { return _vertexIArray; }
  const std::vector<Vec4f>& GetNormalArray() const { return _normalArray; }
  const std::vector<uint32_t>& GetNormalIArray() const { return _normalIArray; }
  uint32_t GetNormalLayersCount() const { return _normalLayersCount; }
  uint32_t GetTangentLayersCount() const { return _tangentLayersCount; }
  uint32_t GetBinormalLayersCount() const { return _binormalLayersCount; }
  uint32_t GetSmoothingLayersCount() const { return _smoothingLayersCount; }
  uint32_t GetColorLayersCount() const { return _colorLayersCount; }
  const std::vector<int32_t>& GetSmoothingArray() const { return _smoothingArray; }
  const std::vector<Vec4f>& GetColorArray() const { return _colorArray; }
  const std::vector<uint32_t>& GetColorIArray() const { return _colorIArray; }
  const std::vector<uint32_t>& GetTangentIArray() const { return _tangentIArray; }
  const std::vector<Vec4f>& GetTangentArray() const { return _tangentArray; }
  const std::vector<Vec4f>& GetBinormalArray() const { return _binormalArray; }
  const std::vector<uint32_t>& GetBinormalIArray() const { return _binormalIArray; }
  const std::vector<Vec2f>& GetUVArray() const { return _uvArray; }
  const std::vector<uint32_t>& GetUVIArray() const { return _uvIArray; }
  uint32_t GetUVLayersCount() const { return _uvLayersCount; }
  const std::vector<QString>& GetUVLayersNameArray() const { return _uvLayersNameArray; }
  const CReferenceArray<CMaterial>& GetMaterialArray() const { return _materialArray; }
  // Appends `material` to "MaterialArray" through an accessor.
  void AddMaterial(CMaterial* material);
  bool IsSkinned() const { return _skinned; }
  bool IsSkinnedWithPomelia() const { return _skinnedWithPomelia; }
  bool IsSmoothSkinningProcessed() const { return _smoothSkinningProcessed; }
  bool IsSkinnedMeshLocked() const { return _skinnedMeshIsLocked; }
  CCharacterPose* GetBindPose() const;
  const std::vector<CVertexWeightArray>& GetSkinWeightArray() const { return _skinWeightArray; }
  const std::vector<CVertexWeightArray>& GetRigidSkinWeightArray() const { return _rigidSkinWeightArray; }
  // Writes "SkinWeightArray" through an accessor.
  void SetSkinWeightArray(const std::vector<CVertexWeightArray>& weights);
  const Mat4f& GetBlendshapeCameraPositionFromAnchor() const { return _blendshapeCameraPositionFromAnchor; }
  float GetBlendshapeCameraDistanceFromAnchor() const { return _blendshapeCameraDistanceFromAnchor; }
  const std::vector<uint32_t>& GetSavedSelectedVerticesToHide() const { return _savedSelectedVerticesToHide; }
  const CReferenceArray<CBlendshape>& GetBlendshapeTargetArray() const { return _blendshapeTargetArray; }
  const CReferenceArray<CBlendshapeFace>& GetBlendshapeFaces() const { return _blendshapeFaces; }
  // "EdgeArray", brought up to date first.
  const std::vector<CEdge>& GetEdgeArray();

  // The first child 3D object named "Blendshapes", or null.
  CDataObject* GetBlendshapesDummy() const;
  // The first child folder named "__BlendshapeFaces", or null.
  CDataObject* GetBlendshapeFacesDummy() const;

  // Merges equal normal, colour and texture-coordinate values (exact comparison) and points the
  // index arrays at the merged, ascending values; values no index uses disappear.
  void OptimizeStorage();
  // Adds `count` corners to polygon `polygon` at `position` (its end for 0xFFFFFFFF); the new
  // corners get vertex 0. Returns the first new corner index, or 0xFFFFFFFF when count is 0.
  uint32_t AddPolygonVertex(uint32_t polygon, uint32_t position, uint32_t count);
  // Older documents: one texture coordinate and one normal per index-array entry.
  void UVandNormalsLayersAscendantCompatibility_V_1_0_7();

  // Rebuilds the copies of the mesh without its hidden vertices (all empty while none is hidden).
  void UpdateHiddenVerticesData();
  bool HasHiddenVertices() const;
  // ---- Vertex selection (MeshVertexSelection.cpp) ----
  // Per vertex of "VertexArray", the vertices joined to it by an edge of "EdgeArray", in edge order,
  // once per edge.
  void GetVertexNeighbourConnexions(std::vector<std::vector<uint32_t>>& out);
  // Keeps hidden vertices out of a selection: while the mesh hides vertices, clears the bit of
  // every hidden vertex (one that no shown polygon uses). False for empty bits or when no set bit
  // remains.
  bool ClearSelectedVerticesNotVisibleAndCheckThereIsOneToSelect(std::vector<bool>& bits);
  // Skinned, with its weights locked against edits.
  bool IsLockedSkinned() const { return _skinned && _skinnedMeshIsLocked; }
  const std::vector<uint32_t>& GetVisibleVertexRemap() const { return _visibleVertexRemap; }
  const std::vector<uint32_t>& GetVisiblePolygonIndices() const { return _visiblePolygonIndices; }
  const std::vector<CPolygon>& GetVisiblePolygonArray() const { return _visiblePolygonArray; }
  const std::vector<Vec4f>& GetVisibleVertexArray() const { return _visibleVertexArray; }
  const std::vector<uint32_t>& GetVisibleVertexIArray() const { return _visibleVertexIArray; }
  const std::vector<CVertexWeightArray>& GetVisibleSkinWeightArray() const { return _visibleSkinWeightArray; }
  const std::vector<CVertexWeightArray>& GetVisibleRigidSkinWeightArray() const {
    return _visibleRigidSkinWeightArray;
  }
  // "BlendshapeCameraAnchor", brought up to date first.
  CObject3D* GetBlendshapeCameraAnchor();
  // Stores the camera placement `cameraMatrix` (a global matrix) relative to the anchor:
  // "BlendshapeCameraPositionFromAnchor" becomes the inverse of the anchor's drawing matrix times
  // `cameraMatrix`, through an accessor. The anchor is brought up to date first.
  void SetBlendShapesPointOfView(const Mat4f& cameraMatrix);
  // The camera placement the point of view gives now: the anchor's drawing matrix times the stored
  // matrix.
  Mat4f GetBlendShapesPointOfView();
  // A click-array member ("BlendshapeInteractiveFacesArrayLeftClick" and the two others), brought
  // up to date first.
  const std::vector<uint32_t>& GetInteractiveFaces(const CMemberArrayStructAtom<uint32_t>& clickArray);

  // ---- Skinning ----
  // Whether the owning character is in start mode (false without one): the rigid weights are then
  // the active ones, the smooth weights otherwise.
  bool IsStartMode() const;
  const CMemberArrayStructAtom<CVertexWeightArray>& GetActiveWeightsMember() const;
  // Binds (true: one empty influence list per vertex in both weight arrays, background flag
  // cleared) or unbinds (both arrays emptied, bind pose cleared, log line "Skinning / <name> skin
  // detached successfully." when the mesh was skinned). Unbinding a skinned mesh that was the last
  // to use the character's bind pose makes that pose the reference pose; the character's start
  // mode is then on while its remaining skinned meshes were all bound here without a smooth skin,
  // off when none was bound here. Every write is undoable.
  void SetSkinned(bool skinned);
  void SetSkinnedWithPomelia(bool value);
  // Divides the weights of each vertex of the active weights by their sum S unless S is within
  // 1e-5 of 1. A vertex whose |S| is below 1e-5 is left unchanged: it has no share to rescale.
  void HandleSkinningWeightsNormalization();
  // Reports vertices with more than 8 influences in the active weights (a warning and one line per
  // vertex at every call), and once, when the last is gone, that the mesh has none any more.
  void HandleSkinningMaxNbInfluencesLogWarning();
  void LogSkinningMaxNbInfluencesWarning(const std::vector<CVertexWeightArray>& weights);
  // Gives each blendshape target its position and the influence list that draws it alone.
  void UpdateBlendshapesIndices();
  void SetDoNotInvalidateRigidModified(bool value) { _doNotInvalidateRigidModified = value; }
  void SetDoNotInvalidateSmoothModified(bool value) { _doNotInvalidateSmoothModified = value; }

  // A deleted blendshape target or face pose leaves "BlendshapeTargetArray" or "BlendshapeFaces".
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

  // ---- Deformation on the processor and geometric queries (MeshSkinning.cpp) ----
  // The frame that stands for the drawn state: the joints' render transforms.
  static constexpr int CurrentDrawnFrame = 0x7FFFFFFF;
  // Fills the skinning matrices S_j = G_mesh^-1 * G_j * B_j * G_mesh of every joint of the owning
  // character at `frame` (G_mesh the mesh's no-pose global matrix, G_j the joint's mixed global
  // matrix from the character's cache at that frame, or its render matrix for CurrentDrawnFrame or
  // without a current animation, B_j its inverse bind matrix in "BindPose"), their 4x3 forms and
  // their normal matrices (inverse transpose; S itself transposed when |det S| <= 1e-5). Nothing
  // without a character or while the mesh is not skinned: the arrays keep what they held.
  void ComputeTransform(int frame);
  // One weight per entry of "BlendshapeTargetArray" from the character's blendshape controllers at
  // the document's current frame; empty without targets.
  void ComputeBlendshapeInfluenceArray();
  // Adds the weighted target offsets of vertex `vertex` to `position` (targets beyond the
  // influence array, and influences beyond the targets, are ignored).
  void ComputeVertexBlendshape(uint32_t vertex, Vec4f& position) const;
  // Replaces `position` by (sum w_k S_jk) P / sum w_k over the influences whose joint has a matrix.
  // Unchanged when the mesh is not skinned, no influence has a matrix or |sum w_k| < 1e-5.
  void ComputeVertexSkinning(const CVertexWeightArray& influences, Vec4f& position) const;
  // Every vertex deformed in the mesh's space: blendshape offsets, then skinning with the active
  // weights, from the matrices and influences the last ComputeTransform and
  // ComputeBlendshapeInfluenceArray left.
  void ComputeSkinnedVertexArray(std::vector<Vec4f>& out) const;
  // out[v] lists the polygons using vertex v, once per corner.
  void GetVertex2PrimArray(std::vector<std::vector<uint32_t>>& out) const;
  // The face controller that the click array of `button` (0 left, 1 middle, other right) names on
  // `polygon` (a visible index while vertices hide), or null.
  CBlendshapeFaceController* FindInfluencingBlendshapeFaceController(uint32_t polygon,
                                                                     const Geo3D::Segment& ray,
                                                                     unsigned button);
  // The joint with the greatest influence on `polygon` weighted by the corners' closeness to `ray`
  // (skinned positions in world space); ties keep the lower joint index. Null without a character
  // or influences.
  CJoint* FindMoreInfluencingJoint(uint32_t polygon, const Geo3D::Segment& ray);
  // Where `ray` meets the plane of `polygon` (rest positions, current global matrix) and the
  // plane's normal. False for a degenerate polygon.
  bool GetPosNormal(uint32_t polygon, const Geo3D::Segment& ray, Vec4f& position, Vec4f& normal);
  const std::vector<Mat4f>& GetJointTransfoMat4Array() const { return _jointTransfoMat4Array; }
  const std::vector<glm::mat4x3>& GetJointTransfoArray() const { return _jointTransfoArray; }
  const std::vector<glm::mat4x3>& GetNormalTransfoArray() const { return _normalTransfoArray; }
  const std::vector<float>& GetBlendshapeInfluenceArray() const { return _blendshapeInfluenceArray; }

  // ---- Drawing (MeshDrawCaches.cpp, MeshRendering.cpp) ----
  // The drawing caches, created on first use; their buffers are queued for deletion with the mesh.
  CMeshDrawCaches& DrawCaches();
  // Skinned as drawn: "Skinned", except in the animation context for a mesh bound here whose smooth
  // skinning was not processed.
  bool IsRenderSkinned() const;
  // Draws what the render manager's pass asks (0 to 2 shaded, 4 and 5 depth only, 6 hidden edges,
  // 7 depth fill and front wireframe, 8 front wireframe; the shaded and wire passes end with the
  // selection overlay), deformed on the card at the drawn frame. Ghosts are the views' (they
  // call RenderSkinnedOrNot per ghost frame).
  void Render() override;
  // One draw of the mesh with `influences` (one weight per target) at opacity `alpha`; `blendshape`
  // previews that target alone without skinning; `tint` (may be null) colours a ghost.
  void RenderSkinnedOrNot(const std::vector<float>& influences, float alpha, CBlendshape* blendshape,
                          const RGBAi* tint);
  // Selected vertices as points, or the edges of a selected mesh in white.
  void RenderSelection(const std::vector<float>& influences, CBlendshape* blendshape, bool skinned);
  // One pick identifier per polygon (visible ones while vertices hide), drawn in its colour unless
  // `elements` refuses (mesh, polygon); the counter advances by the polygon count either way.
  void RenderPick(unsigned& counter, const CElementPredicate* elements) override;
  void RenderPickForMeshOrBlendshape(unsigned& counter, const CElementPredicate* elements,
                                     const std::vector<float>& influences, bool forBlendshape);
  // The mesh's triangles, undeformed, with `program` (a program of the shader manager taking the
  // matrices and "colorVP", such as the gizmo's "MRS" and "MRSAureole") in `colour`, under the render
  // engine's current matrices. Nothing without a mesh device or that program.
  void FastRender(int program, const RGBAi& colour);
  // The mesh's triangles, undeformed, in the pick colour of `id` (its four bytes, red the lowest).
  void FastRenderPick(unsigned id);
  // Binds the triangle streams (triangles), the edge positions (lines) or the selected points
  // (points) at locations 1, 2, 4, 5 and 6.
  void SendVBO(EPrimitive primitive);

  void OnAncestorChanged(CDataObject* oldParent, CDataObject* newParent) override;
  void OnAncestorModified(CDataObject* oldParent, CDataObject* newParent) override;
  void OnMemberModified(const CAtom& name) override;
  // The character's "JointArray" changed: every joint index of both weight arrays follows.
  void OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepReorder(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& order) override;
  void OnDepReorderRCP(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& sources) override;

  // Throws std::runtime_error naming the mesh and the member when an index array points outside
  // its target: corner vertex indices, per-corner array lengths, layer indices, polygon corners,
  // material indices and joint indices of the weights.
  void CheckIndexArrays() const;

  // Only an unskinned mesh can be set as background.
  bool CanBeSetAsBackground() const override { return !_skinned; }
  bool CanReparent() const override;
  // "L_Skinned_Mesh" for a locked skinned mesh, "Skinned_Mesh" for another skinned one,
  // "Unpickable_Mesh" for an unskinned background mesh, else the class icon "Mesh".
  CObjectIcon* GetIcon() const override;
  // Erases the mesh, then the scene's materials and textures that no mesh uses any more.
  void Erase() override;
  // Animation exchange files keep a mesh as a plain 3D object, without its mesh members.
  CDataObjectRegBase* GetPOANSaveClassReg() const override;
  // A face controller's "InteractiveFaces" or the selection order of a scene was written: the
  // interactive-face data of the mesh is out of date. Other objects are ignored.
  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject* object, const CAtom& name) override;
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  void OnAfterConstruction() override;
  void OnChildrenLoaded() override;
  void OnFileLoaded() override;
  void OnAdd(const CAtom& name, uint32_t index, uint32_t count) override;
  void OnRemove(const CAtom& name, uint32_t index, uint32_t count) override;
  void OnReorder(const CAtom& name, const std::vector<uint32_t>& order) override;
  void OnReorderRCP(const CAtom& name, const std::vector<uint32_t>& sources) override;

 private:
  std::vector<Vec4f> _vertexArray;
  std::vector<CPolygon> _polygonArray;
  std::vector<uint32_t> _vertexIArray;
  std::vector<Vec4f> _normalArray;
  std::vector<uint32_t> _normalIArray;
  uint32_t _normalLayersCount = 1;
  std::vector<Vec4f> _tangentArray;
  std::vector<uint32_t> _tangentIArray;
  uint32_t _tangentLayersCount = 1;
  std::vector<Vec4f> _binormalArray;
  std::vector<uint32_t> _binormalIArray;
  uint32_t _binormalLayersCount = 1;
  std::vector<int32_t> _smoothingArray;
  uint32_t _smoothingLayersCount = 1;
  std::vector<Vec4f> _colorArray;
  std::vector<uint32_t> _colorIArray;
  uint32_t _colorLayersCount = 1;
  std::vector<Vec2f> _uvArray;
  std::vector<uint32_t> _uvIArray;
  uint32_t _uvLayersCount = 1;
  std::vector<QString> _uvLayersNameArray;
  CReferenceArray<CMaterial> _materialArray;
  bool _skinned = false;
  bool _skinnedWithPomelia = false;
  bool _smoothSkinningProcessed = false;
  bool _skinnedMeshIsLocked = false;
  std::vector<CVertexWeightArray> _skinWeightArray;
  std::vector<CVertexWeightArray> _rigidSkinWeightArray;
  std::vector<uint32_t> _blendshapeInteractiveFacesArrayLeftClick;
  std::vector<uint32_t> _blendshapeInteractiveFacesArrayMiddleClick;
  std::vector<uint32_t> _blendshapeInteractiveFacesArrayRightClick;
  std::vector<CEdge> _edgeArray;
  CReference<CCharacterPose> _bindPose;
  uint32_t _compiledSkinning = 0;
  uint32_t _compiledBlendshapes = 0;
  uint32_t _compiledBlendshapesInteractiveFaces = 0;
  uint32_t _optimizedRenderInfo = 0;
  uint32_t _optimizedRenderSelectionInfo = 0;
  std::vector<uint32_t> _savedSelectedVerticesToHide;
  CReferenceArray<CBlendshape> _blendshapeTargetArray;
  Mat4f _blendshapeCameraPositionFromAnchor = Mat4f(1.f);
  float _blendshapeCameraDistanceFromAnchor = 0.f;
  CReference<CObject3D> _blendshapeCameraAnchor;
  CReferenceArray<CBlendshapeFace> _blendshapeFaces;

  // Registers the mesh with the "JointArray" of the character above it, leaving the previous one.
  void FollowCharacter();
  void LeaveCharacter();
  // Rewrites every joint index of both weight arrays through `edit` (one influence list at a time).
  void EditWeights(const std::function<void(CVertexWeightArray&)>& edit);

  CReference<CCharacter> _followed;
  bool _doNotInvalidateRigidModified = false;
  bool _doNotInvalidateSmoothModified = false;

  void FollowReorder(const CAtom& name, const std::vector<uint32_t>& order, bool reciprocal);
  void InvalidateInteractiveFaces(const CDataObject* object);
  void ComputeCameraAnchor();
  void ComputeInteractiveFaces(const CMemberArrayStructAtom<uint32_t>& clickArray, uint32_t click);

  std::vector<Mat4f> _jointTransfoMat4Array;
  std::vector<glm::mat4x3> _jointTransfoArray;
  std::vector<glm::mat4x3> _normalTransfoArray;
  std::vector<float> _blendshapeInfluenceArray;
  CMeshDrawCaches* _drawCaches = nullptr;

  std::vector<uint32_t> _visibleVertexRemap;
  std::vector<uint32_t> _visiblePolygonIndices;
  std::vector<CPolygon> _visiblePolygonArray;
  std::vector<Vec4f> _visibleVertexArray;
  std::vector<uint32_t> _visibleVertexIArray;
  std::vector<CVertexWeightArray> _visibleSkinWeightArray;
  std::vector<CVertexWeightArray> _visibleRigidSkinWeightArray;
};

// Fills `edges` with the distinct edges (min, max vertex) of the polygons: consecutive corners and
// the closing pair of every polygon with two corners or more. Corners are read through
// `vertexIndices`; the positions are not used.
void ComputeEdgeArray(std::set<CEdge>& edges, const std::vector<CPolygon>& polygons,
                      const std::vector<uint32_t>& vertexIndices, const std::vector<Vec4f>& vertices);
// The same edges, sorted, built without a tree: the mesh's own computation.
std::vector<CEdge> ComputeSortedEdges(const std::vector<CPolygon>& polygons,
                                      const std::vector<uint32_t>& vertexIndices);
// Merges equal values: `values` becomes the distinct values referenced by `indices`, ascending,
// and each index points at its value's new place. Indices outside `values` are left alone.
template <class T>
void MergeEqualValues(std::vector<T>& values, std::vector<uint32_t>& indices);
// Whether MergeEqualValues would leave both arrays as they are: every index inside `values`, every
// value referenced, the values strictly ascending and without a -0 or NaN component.
template <class T>
bool AreValuesMerged(const std::vector<T>& values, const std::vector<uint32_t>& indices);
