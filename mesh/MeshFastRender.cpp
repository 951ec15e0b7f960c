// The plain drawing of an interface mesh (the gizmo's handles): its triangles in one colour, without
// skinning, blendshapes or materials.
#include "mesh/Mesh.h"

#include "mesh/GPUSkinningManager.h"
#include "mesh/MeshDrawCaches.h"
#include "objectmodel/Atom.h"
#include "render/MeshDevice.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

namespace {

// The number of render vertices of the mesh's triangles.
int TriangleVertexCount(const meshdraw::RenderArrays& render) {
  // Counts every triangle in the stream, including those whose polygon has an out-of-range
  // material index, because both draws below ignore the material runs.
  return static_cast<int>(render.Positions.size());
}

}  // namespace

// The lookups are chained so that the shader manager is asked for only when a device exists, and
// the program only when the manager does. If the engine, device or program is absent, or the mesh
// has no vertices, nothing is drawn.
void CMesh::FastRender(int program, const RGBAi& colour) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CMeshDevice* device = CMeshDevice::Get();
  CShaderManager* shaders = device ? CShaderManager::Get() : nullptr;
  CShaderProgram* shader =
      shaders ? shaders->GetProgram(static_cast<CShaderManager::EProgram>(program)) : nullptr;
  if (!engine || !shader || _vertexArray.empty()) return;
  CMeshDrawCaches& caches = DrawCaches();
  // Must come before RenderNames() is read: the first upload creates the names, so the vertex
  // array object could still be 0 without this call.
  const meshdraw::RenderArrays& render = caches.Render();
  shader->Activate();
  device->BindVertexArray(caches.RenderNames().VertexArrayObject);
  SendVBO(EPrimitive::Triangles);
  static const CAtom kModelViewProjection("modelViewProjectionMatrix");
  static const CAtom kModelView("modelViewMatrix");
  static const CAtom kColour("colorVP");
  device->SetUniform(shader->GetUniformLocation(kModelViewProjection),
                     engine->ComputeModelViewProjectionMatrix());
  device->SetUniform(shader->GetUniformLocation(kModelView), engine->ComputeModelViewMatrix());
  // Scales 0-255 components to 0-1, so 255 becomes 1 and 51 becomes 0.2.
  device->SetUniform(shader->GetUniformLocation(kColour),
                     glm::vec4(colour.r, colour.g, colour.b, colour.a) / 255.f);
  device->DrawArrays(EPrimitive::Triangles, 0, TriangleVertexCount(render));
  device->BindVertexArray(0);
  shader->Deactivate();
}

// Draws the same triangles as FastRender, but through the skinning manager's selection shader,
// with the identifier as the flat colour. Activation comes first because the uniform locations are
// asked of that manager.
void CMesh::FastRenderPick(unsigned id) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CMeshDevice* device = CMeshDevice::Get();
  CGPUSkinningManager* skinning = device ? CGPUSkinningManager::Get() : nullptr;
  if (!engine || !skinning || _vertexArray.empty()) return;
  const meshdraw::RenderArrays& render = DrawCaches().Render();
  skinning->ActivateRenderSelection(*this, false, {}, EPrimitive::Triangles);
  device->SetUniform(skinning->Location("modelViewProjectionMatrix"),
                     engine->ComputeModelViewProjectionMatrix());
  SendVBO(EPrimitive::Triangles);
  // Splits the identifier low byte first, with the top byte in alpha: 300 gives 44, 1, 0, 0.
  // Whatever reads the pixel back must join the bytes in this order.
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(id & 0xFF), static_cast<unsigned char>((id >> 8) & 0xFF),
      static_cast<unsigned char>((id >> 16) & 0xFF), static_cast<unsigned char>((id >> 24) & 0xFF)};
  engine->SetColor(bytes);
  device->SetUniform(skinning->Location("colorVP"),
                     glm::vec4(bytes[0], bytes[1], bytes[2], bytes[3]) / 255.f);
  device->DrawArrays(EPrimitive::Triangles, 0, TriangleVertexCount(render));
  skinning->DeactivateRenderSelection();
}
