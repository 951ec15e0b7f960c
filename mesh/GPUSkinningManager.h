#pragma once

#include "render/RenderEnums.h"

#include <glm/mat4x3.hpp>

#include <cstdint>
#include <vector>

class CMesh;
class CMeshDevice;
class CShaderProgram;

// Prepares the graphics card to deform and draw one mesh with the three mesh programs
// ("GPUSkinning", "GPUSkinningWireframe", "GPUSkinningSelection"): binds the mesh's vertex streams,
// uploads the per-draw data into nine texture buffers (units 1 to 9, and the pick's table on 12) and sets the
// uniforms that do not depend on the material. The caller then sets its own uniforms, draws and deactivates;
// activations do not nest.
//
// The target offsets (units 6 and 7) are uploaded again only when another mesh's targets, or new
// targets of the same mesh, are to be drawn: each unit remembers the blendshape generation of the
// mesh it holds (unique among all meshes, so that a mesh made at a freed address never reads
// another's offsets).
//
// GUI thread only, inside drawing, with the context current. One process-wide instance.
class CGPUSkinningManager {
 public:
  // The instance, created on first call (the context must be current) and made anew for a new
  // context or device; null without a mesh device or the programs.
  static CGPUSkinningManager* Get();
  static void Release();

  // Uniform locations handed back to the caller.
  struct ShadedLocations {
    int textureMask = -1, useNormalMap = -1, emissiveMask = -1, alphaCoef = -1;
  };
  struct WireLocations {
    int wireIntensity = -1, alphaCoef = -1;
  };

  // `skinned` false draws the rest shape (no joint matrices are sent); `influences` holds one
  // weight per blendshape target (empty: no blendshape).
  ShadedLocations ActivateRender(CMesh& mesh, bool skinned, const std::vector<float>& highlight,
                                 const std::vector<float>& influences, bool unlit);
  void DeactivateRender();
  WireLocations ActivateRenderWireframe(CMesh& mesh, bool skinned, const std::vector<float>& highlight,
                                        const std::vector<float>& influences);
  void DeactivateRenderWireframe() { DeactivateRender(); }
  // `primitive` names the stream: points (the selected vertices), lines (edges) or triangles.
  void ActivateRenderSelection(CMesh& mesh, bool skinned, const std::vector<float>& influences,
                               EPrimitive primitive);
  void DeactivateRenderSelection() { DeactivateRender(); }
  // The selection program over the mesh's shared-vertex stream and its triangles' element buffer,
  // with each triangle's polygon in the table of unit 12, for the pick's indexed draws; deactivated
  // by DeactivateRenderSelection.
  void ActivateRenderPick(CMesh& mesh, bool skinned, const std::vector<float>& influences);

  // The program active since the last activation.
  CShaderProgram* ActiveProgram() const { return _active; }
  int Location(const char* uniform) const;

 private:
  CGPUSkinningManager(CMeshDevice* device);
  void Upload(int unit, const float* data, size_t elements, size_t elementFloats);
  void UploadFloats(int unit, const std::vector<float>& values) {
    Upload(unit, values.data(), values.size(), 1);
  }
  void BindSkinningGroup(CMesh& mesh, int group);
  // Units 6 (and 7 when `normals`) under the target offsets rule.
  void UploadTargets(CMesh& mesh, const std::vector<float>& influences, bool normals);
  CShaderProgram* Activate(int program, CMesh& mesh);

  CMeshDevice* _device;
  unsigned _context = 0;
  unsigned _buffers[10] = {};  // by unit, 1 to 9
  // The blendshape generation each target unit holds (0: none).
  uint64_t _unit6Generation = 0;
  uint64_t _unit7Generation = 0;
  CShaderProgram* _active = nullptr;
  // The pick's triangle table (unit 12) and the render generation of the mesh it holds (0: none).
  unsigned _pickTableBuffer = 0;
  uint64_t _pickTableGeneration = 0;
  static CGPUSkinningManager* _Instance;
};
