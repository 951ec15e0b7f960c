/*
 * Prepares one mesh at a time for drawing with the three skinning programs. Each activation first
 * goes through Activate, which asks the mesh for its draw caches, activates the program and binds
 * the mesh's vertex array; it then sends joint matrices, blendshape weights and index tables to
 * fixed texture units and sets the uniforms. Two kinds of data are kept between draws, the
 * blendshape targets and the pick's triangle table, each guarded by a generation number. The
 * active program is shared state: uniform locations can be looked up only between an activation
 * and DeactivateRender. The single instance lives as long as its graphics context generation.
 */
#include "mesh/GPUSkinningManager.h"

#include "app/preferences/DisplayPreferences.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDrawCaches.h"
#include "objectmodel/Atom.h"
#include "objectmodel/SingletonDestruction.h"
#include "render/MeshDevice.h"
#include "render/RenderManager.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "ui/host/CustomControlGL.h"

CGPUSkinningManager* CGPUSkinningManager::_Instance = nullptr;

namespace {
SingletonDestructor<CGPUSkinningManager> s_destructor;
}  // namespace

namespace {

// Camera "RenderFlags" bits: skinning zones and blendshape interactive zones shown.
constexpr uint32_t kShowSkinningZones = 0x8;
constexpr uint32_t kShowInteractiveZones = 0x10;
constexpr int kCapturePass = 2;
// The unit of the pick's triangle table (the programs' "pickTrianglePolygons").
constexpr int kPickTableUnit = 12;

// Zero hides the zones: that is the result without a render manager, with the camera flag off or
// without display preferences.
float SkinningZoneAlpha() {
  const CRenderManager* manager = CRenderManager::GetOrNot();
  if (!manager || !(manager->_cameraRenderFlags & kShowSkinningZones)) return 0.f;
  const CDisplayPreferences* display = CDisplayPreferences::Find();
  return display ? display->GetSkinningZoneAlpha() : 0.f;
}

// Same rule as SkinningZoneAlpha, with one more case: a mesh whose current transform mode is 2
// gets zero even when the camera flag is on.
float InteractiveZoneAlpha(const CMesh& mesh) {
  const CRenderManager* manager = CRenderManager::GetOrNot();
  if (!manager || !(manager->_cameraRenderFlags & kShowInteractiveZones) ||
      mesh.GetCurrentTransformMode(false) == 2)
    return 0.f;
  const CDisplayPreferences* display = CDisplayPreferences::Find();
  return display ? display->GetBlendshapeInteractiveZoneAlpha() : 0.f;
}

// Decides whether the interactive face list is sent at all, apart from the alpha above. It is held
// back in the capture pass and while the rendering host has a non-zero play mode; without a
// manager or a host the zones count as shown.
bool InteractiveZonesShown() {
  const CRenderManager* manager = CRenderManager::GetOrNot();
  if (manager && manager->_renderPass == kCapturePass) return false;
  const CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  return !(host && host->GetPlayMode() != 0);
}

}  // namespace

CGPUSkinningManager* CGPUSkinningManager::Get() {
  // The stored generation tells whether the context is still the one the buffers were created in.
  // On a mismatch the instance is dropped and built again, which also resets the remembered
  // generations to 0, so targets and pick table are uploaded afresh.
  if (_Instance && _Instance->_context == CMeshDevice::ContextGeneration()) return _Instance;
  // The texture buffers of another context went with it.
  Release();
  CMeshDevice* device = CMeshDevice::Get();
  CShaderManager* shaders = device ? CShaderManager::Get() : nullptr;
  // All three programs are required before an instance exists, because Activate uses the program
  // it gets without a null check. On failure nothing is stored, so the next call tries again.
  if (!shaders || !shaders->GetProgram(CShaderManager::GPUSkinning) ||
      !shaders->GetProgram(CShaderManager::GPUSkinningWireframe) ||
      !shaders->GetProgram(CShaderManager::GPUSkinningSelection))
    return nullptr;
  _Instance = new CGPUSkinningManager(device);
  return _Instance;
}

void CGPUSkinningManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

// One float texture buffer per unit from 1 to 9, so that `_buffers` is indexed directly by unit
// and entry 0 stays unused. The pick table holds integers and has its own buffer.
CGPUSkinningManager::CGPUSkinningManager(CMeshDevice* device)
    : _device(device), _context(CMeshDevice::ContextGeneration()) {
  for (int unit = 1; unit <= 9; ++unit) _buffers[unit] = device->CreateTextureBuffer(unit);
  _pickTableBuffer = device->CreateIntegerTextureBuffer(kPickTableUnit);
  // Unit 0 is made active again after the buffer work, here and at the end of each activation, so
  // that texture binds made next do not land on a buffer unit.
  device->ActiveTextureUnit(0);
}

// Gives -1 when no program is active, the same value OpenGL uses for a uniform it does not find.
int CGPUSkinningManager::Location(const char* uniform) const {
  return _active ? _active->GetUniformLocation(CAtom(QLatin1String(uniform))) : -1;
}

// `elements` counts whole elements, not floats: 50 matrices of 12 floats are passed as 50 and 12.
void CGPUSkinningManager::Upload(int unit, const float* data, size_t elements, size_t elementFloats) {
  _device->UploadTextureBuffer(_buffers[unit], unit, data, elements, elementFloats);
}

// The cache calls drop their results; they are made here so that the caches are asked for before
// the program and vertex array are bound. Skinning is requested only for a skinned mesh.
CShaderProgram* CGPUSkinningManager::Activate(int program, CMesh& mesh) {
  CMeshDrawCaches& caches = mesh.DrawCaches();
  caches.Render();
  caches.Selection();
  caches.Blendshapes();
  if (mesh.IsSkinned()) caches.Skinning();
  _active = CShaderManager::Get()->GetProgram(static_cast<CShaderManager::EProgram>(program));
  _active->Activate();
  // In OpenGL, attribute settings are recorded in the bound vertex array, so this must come before
  // the SetVertexAttribute calls of the activations.
  _device->BindVertexArray(caches.RenderNames().VertexArrayObject);
  return _active;
}

// The 16 buffer names form four groups of four, one per vertex stream: 0 triangles, 1 edges, 2
// selected points, 3 the pick's shared vertices. Group 2, for example, starts at name 8.
void CGPUSkinningManager::BindSkinningGroup(CMesh& mesh, int group) {
  const std::array<unsigned, 16>& names = mesh.DrawCaches().Skinning();
  const unsigned* g = &names[static_cast<size_t>(group) * 4];
  // Weights 1-4, weights 5-8, joints 1-4, joints 5-8.
  _device->SetVertexAttribute(7, g[0], 4);
  // The two middle buffers are crossed: g[2] feeds location 8 and g[1] feeds location 9. Keep this
  // pairing in step with the attribute locations of the programs.
  _device->SetVertexAttribute(8, g[2], 4);
  _device->SetVertexAttribute(9, g[1], 4);
  _device->SetVertexAttribute(10, g[3], 4);
}

void CGPUSkinningManager::UploadTargets(CMesh& mesh, const std::vector<float>& influences, bool normals) {
  // Without weights no target is read, so the units keep what they hold and their generations stay
  // true.
  if (influences.empty()) return;
  CMeshDrawCaches& caches = mesh.DrawCaches();
  const uint64_t generation = caches.BlendshapeGeneration();
  const meshdraw::BlendshapeArrays& arrays = caches.Blendshapes();
  if (_unit6Generation != generation || caches.BlendshapesChanged) {
    Upload(6, reinterpret_cast<const float*>(arrays.TargetVertices.data()), arrays.TargetVertices.size(), 4);
    _unit6Generation = generation;
  }
  // Unit 7 has its own generation because the wireframe, selection and pick draws pass `normals`
  // false. After such a draw of a new mesh, unit 6 holds that mesh's targets while unit 7 still
  // holds the previous one's, and the next shaded draw sees the difference here.
  if (normals && (_unit7Generation != generation || caches.BlendshapesChanged)) {
    Upload(7, reinterpret_cast<const float*>(arrays.TargetNormals.data()), arrays.TargetNormals.size(), 4);
    _unit7Generation = generation;
  }
}

// The fullest of the activations: it alone sends the normal matrices (unit 3), the triangle corner
// indices (unit 9) and the target normals (unit 7).
CGPUSkinningManager::ShadedLocations CGPUSkinningManager::ActivateRender(CMesh& mesh, bool skinned,
                                                                         const std::vector<float>& highlight,
                                                                         const std::vector<float>& influences,
                                                                         bool unlit) {
  Activate(CShaderManager::GPUSkinning, mesh);
  CMeshDrawCaches& caches = mesh.DrawCaches();
  _device->SetUniform(Location("skinningAlpha"), SkinningZoneAlpha());
  if (skinned) {
    _device->SetUniform(Location("isSkinned"), 1);
    BindSkinningGroup(mesh, 0);
    UploadFloats(1, highlight);
    // Each array entry is read as 12 consecutive floats, so the entries must stay tightly packed.
    Upload(2, reinterpret_cast<const float*>(mesh.GetJointTransfoArray().data()),
           mesh.GetJointTransfoArray().size(), 12);
    Upload(3, reinterpret_cast<const float*>(mesh.GetNormalTransfoArray().data()),
           mesh.GetNormalTransfoArray().size(), 12);
  } else {
    _device->SetUniform(Location("isSkinned"), 0);
  }
  // The weight count doubles as the blendshape switch: an empty `influences` sets 0.
  _device->SetUniform(Location("numberOfBlendshapes"), static_cast<int>(influences.size()));
  _device->SetUniform(Location("blendshapeInteractiveZoneAlpha"), InteractiveZoneAlpha(mesh));
  _device->SetVertexAttribute(0, caches.BlendshapeNames()[0], 1);
  const meshdraw::RenderArrays& render = caches.Render();
  UploadFloats(4, influences);
  UploadFloats(5, render.TriangleVertexIndexFloats);
  UploadFloats(9, render.TriangleCornerIndexFloats);
  // A hidden zone list is sent as an empty one, so this draw does not pass the mesh's interactive
  // faces.
  UploadFloats(8, InteractiveZonesShown() ? caches.InteractiveFaces() : std::vector<float>());
  UploadTargets(mesh, influences, true);
  // The targets are sent as one flat array, so the program needs the vertex count per target, and
  // below the normal count, to find where each target begins.
  _device->SetUniform(Location("numberOfVerticesPerBlendshape"),
                      static_cast<int>(mesh.GetVertexArray().size()));
  _device->SetUniform(Location("numberOfNormalsPerBlendshape"),
                      static_cast<int>(mesh.GetNormalIArray().size()));
  _device->SetUniform(Location("isUnlit"), unlit ? 1 : 0);
  _device->ActiveTextureUnit(0);
  // Cleared only after UploadTargets has read it; clearing it earlier would hide a change from the
  // test there.
  caches.BlendshapesChanged = false;
  // The locations are looked up while the program is still active, since Location answers from
  // `_active`.
  ShadedLocations out;
  out.textureMask = Location("textureMask");
  out.useNormalMap = Location("useNormalMap");
  out.emissiveMask = Location("emissiveMask");
  out.alphaCoef = Location("alphaCoef");
  return out;
}

// Follows ActivateRender over the edge stream: group 1 of the skinning buffers, the second
// blendshape stream and the edges' vertex indices. Nothing here sends normals or their matrices.
CGPUSkinningManager::WireLocations CGPUSkinningManager::ActivateRenderWireframe(
    CMesh& mesh, bool skinned, const std::vector<float>& highlight, const std::vector<float>& influences) {
  Activate(CShaderManager::GPUSkinningWireframe, mesh);
  CMeshDrawCaches& caches = mesh.DrawCaches();
  _device->SetUniform(Location("skinningAlpha"), SkinningZoneAlpha());
  if (skinned) {
    _device->SetUniform(Location("isSkinned"), 1);
    BindSkinningGroup(mesh, 1);
    UploadFloats(1, highlight);
    Upload(2, reinterpret_cast<const float*>(mesh.GetJointTransfoArray().data()),
           mesh.GetJointTransfoArray().size(), 12);
  } else {
    _device->SetUniform(Location("isSkinned"), 0);
  }
  _device->SetUniform(Location("numberOfBlendshapes"), static_cast<int>(influences.size()));
  _device->SetUniform(Location("blendshapeInteractiveZoneAlpha"), InteractiveZoneAlpha(mesh));
  _device->SetVertexAttribute(0, caches.BlendshapeNames()[1], 1);
  UploadFloats(4, influences);
  UploadFloats(5, caches.Render().EdgeVertexIndexFloats);
  UploadFloats(8, InteractiveZonesShown() ? caches.InteractiveFaces() : std::vector<float>());
  UploadTargets(mesh, influences, false);
  _device->SetUniform(Location("numberOfVerticesPerBlendshape"),
                      static_cast<int>(mesh.GetVertexArray().size()));
  _device->ActiveTextureUnit(0);
  caches.BlendshapesChanged = false;
  WireLocations out;
  out.wireIntensity = Location("wireIntensity");
  out.alphaCoef = Location("alphaCoef");
  return out;
}

void CGPUSkinningManager::ActivateRenderSelection(CMesh& mesh, bool skinned,
                                                  const std::vector<float>& influences,
                                                  EPrimitive primitive) {
  Activate(CShaderManager::GPUSkinningSelection, mesh);
  CMeshDrawCaches& caches = mesh.DrawCaches();
  // One number picks the matching stream everywhere below: the skinning group, the blendshape
  // attribute buffer and the index table of unit 5. Lines, for example, give 1, so skinning names
  // 4 to 7 and the edge indices. Any primitive other than points and lines is treated as
  // triangles.
  const int group = primitive == EPrimitive::Points ? 2 : primitive == EPrimitive::Lines ? 1 : 0;
  if (skinned) {
    _device->SetUniform(Location("isSkinned"), 1);
    BindSkinningGroup(mesh, group);
    Upload(2, reinterpret_cast<const float*>(mesh.GetJointTransfoArray().data()),
           mesh.GetJointTransfoArray().size(), 12);
  } else {
    _device->SetUniform(Location("isSkinned"), 0);
  }
  _device->SetUniform(Location("numberOfBlendshapes"), static_cast<int>(influences.size()));
  _device->SetVertexAttribute(0, caches.BlendshapeNames()[static_cast<size_t>(group)], 1);
  UploadFloats(4, influences);
  const meshdraw::RenderArrays& render = caches.Render();
  UploadFloats(5, group == 2   ? caches.Selection().SelectedVertexIndexFloats
                  : group == 1 ? render.EdgeVertexIndexFloats
                               : render.TriangleVertexIndexFloats);
  UploadTargets(mesh, influences, false);
  _device->SetUniform(Location("numberOfVerticesPerBlendshape"),
                      static_cast<int>(mesh.GetVertexArray().size()));
  _device->ActiveTextureUnit(0);
  caches.BlendshapesChanged = false;
}

// Uses the selection program on vertices shared between triangles, drawn through an element
// buffer, where ActivateRenderSelection uses a separate stream per primitive.
void CGPUSkinningManager::ActivateRenderPick(CMesh& mesh, bool skinned,
                                             const std::vector<float>& influences) {
  Activate(CShaderManager::GPUSkinningSelection, mesh);
  CMeshDrawCaches& caches = mesh.DrawCaches();
  const meshdraw::RenderArrays& render = caches.Render();
  const CMeshDrawCaches::RenderBuffers& names = caches.RenderNames();
  if (skinned) {
    _device->SetUniform(Location("isSkinned"), 1);
    BindSkinningGroup(mesh, 3);
    Upload(2, reinterpret_cast<const float*>(mesh.GetJointTransfoArray().data()),
           mesh.GetJointTransfoArray().size(), 12);
  } else {
    _device->SetUniform(Location("isSkinned"), 0);
  }
  _device->SetUniform(Location("numberOfBlendshapes"), static_cast<int>(influences.size()));
  _device->SetVertexAttribute(0, names.SharedElementBuffer, 1);
  _device->SetVertexAttribute(1, names.SharedPositionBuffer, 4);
  // OpenGL keeps the element buffer binding in the vertex array, so this relies on the one
  // Activate has bound.
  _device->SetElementBuffer(names.TriangleElementBuffer);
  UploadFloats(4, influences);
  // The targets' offsets are found by full vertex number; the stream's places are shared vertices.
  if (!influences.empty()) UploadFloats(5, render.SharedFullVertexFloats);
  UploadTargets(mesh, influences, false);
  _device->SetUniform(Location("numberOfVerticesPerBlendshape"),
                      static_cast<int>(mesh.GetVertexArray().size()));
  // The triangle table changes only with the mesh's render arrays.
  if (_pickTableGeneration != caches.RenderGeneration()) {
    _device->UploadIntegerTextureBuffer(_pickTableBuffer, kPickTableUnit, render.TrianglePolygons.data(),
                                        render.TrianglePolygons.size());
    _pickTableGeneration = caches.RenderGeneration();
  }
  _device->ActiveTextureUnit(0);
  caches.BlendshapesChanged = false;
}

// The attributes are switched off while the mesh's vertex array is still bound, because OpenGL
// stores their enabled state there; unbinding first would leave them enabled in it. Once `_active`
// is null, Location returns -1, so the caller must set its uniforms before this call.
void CGPUSkinningManager::DeactivateRender() {
  for (unsigned location : {7u, 9u, 8u, 10u, 0u}) _device->DisableVertexAttribute(location);
  _device->BindVertexArray(0);
  if (_active) _active->Deactivate();
  _active = nullptr;
}
