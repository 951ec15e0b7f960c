// The drawing passes of a mesh and its pick render, deformed on the card.
#include "mesh/Mesh.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/StackerPreferences.h"
#include "app/preferences/ThreeDRenderingPreferences.h"
#include "app/selection/Selection.h"
#include "blendshapes/Blendshape.h"
#include "mesh/GPUSkinningManager.h"
#include "mesh/MeshDrawCaches.h"
#include "render/MeshDevice.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "render/Texture.h"
#include "render/ViewRenderer.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/ElementPredicate.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/host/CustomControlGL.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace {

// The values index the render manager's _passFlags, so their order must match the order in which
// the flags are set there.
enum EPassSwitch {
  SwitchUnlit = 0,
  SwitchNoWireGhosts,
  SwitchNoGhosts,
  SwitchGhostsOnly,
  SwitchLayerFilterSet,
  SwitchLayerFilterClear
};

// Material channels by index.
enum { Ambient = 0, Diffuse = 1, Specular = 2, Emissive = 3, Transparency = 4, NormalMap = 5 };
// Indices for GetScalar, numbered apart from the colour channels above.
enum {
  AmbientFactor = 0,
  DiffuseFactor = 1,
  SpecularFactor = 2,
  EmissiveFactor = 3,
  TransparencyFactor = 4,
  Shininess = 9
};

// Without a render manager every switch reads as off.
bool Switch(EPassSwitch s) {
  const CRenderManager* manager = CRenderManager::GetOrNot();
  return manager && manager->_passFlags[s];
}

// Without a render manager the pass is 0, which RenderSkinnedOrNot draws as a full shaded pass.
int Pass() {
  const CRenderManager* manager = CRenderManager::GetOrNot();
  return manager ? manager->_renderPass : 0;
}

bool Playing() {
  const CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  return host && host->GetPlayMode() != 0;
}

const CColorsPreferences* Colours() {
  CPreferences* preferences = CPreferences::GetOrNot();
  return preferences ? preferences->GetPrefNode<CColorsPreferences>() : nullptr;
}

// The fallback keeps drawing possible when there are no preferences to read.
RGBAi Colour(const CMemberStructAtom<RGBAi>& member, const RGBAi& fallback) {
  const CColorsPreferences* colours = Colours();
  return colours ? member.Value(colours) : fallback;
}

// Maps channels from 0..255 to 0..1, so 51 becomes 0.2.
glm::vec4 Unit(const RGBAi& c) {
  return glm::vec4(c.r, c.g, c.b, c.a) / 255.f;
}

// The factor scales alpha too; the material code later replaces that alpha with the computed
// opacity.
glm::vec4 Scaled(const RGBAf& c, float factor) {
  return glm::vec4(c.r, c.g, c.b, c.a) * factor;
}

// Returns 0 for a component without a texture, and the callers test for that value.
unsigned TextureId(const CColorComponent& component) {
  const CTexture* texture = component.Texture.Get();
  return texture ? texture->GetTextureID() : 0;
}

// The stack a character's layer filter reads, in the animation context.
CAnimStack* CurrentStack(const CMesh& mesh) {
  const CScene* scene = scenedocument::SceneOf(&mesh);
  if (!scene || scene->GetInterfaceContextIndex() != 1) return nullptr;
  const CCharacter* character = CCharacter::FindCharacter(&mesh);
  const CAnimation* animation = character ? character->GetCurrentAnim() : nullptr;
  return animation ? animation->GetCurrentStack() : nullptr;
}

// Either ghost flag is enough, and a missing stack counts as showing none.
bool ShowsGhosts(const CAnimStack* stack) {
  return stack && (stack->GetFlagsNoModify() & (CAnimStack::ShowPreviousGhosts | CAnimStack::ShowNextGhosts));
}

// Per joint of the character: 1 for a highlighted joint (selected in the animation context, the
// last selected in the rig context unless the character shows its bind pose).
std::vector<float> JointHighlight(const CMesh& mesh) {
  const CCharacter* character = CCharacter::FindCharacter(&mesh);
  if (!character) return {};
  const CReferenceArray<CJoint>& joints = character->GetJointArray();
  std::vector<float> highlight(joints.GetCount(), 0.f);
  // The list is returned at full length with zeros, not empty, because RenderSkinnedOrNot takes
  // the number of joints from its size.
  if (Pass() == 2 || Playing()) return highlight;
  const CScene* scene = scenedocument::SceneOf(&mesh);
  const bool animationContext = scene && scene->GetInterfaceContextIndex() == 1;
  // The current pose is tested for null first, otherwise a character without a pose would match a
  // mesh without a bind pose.
  if (!animationContext && character->GetCurrentPose() && character->GetCurrentPose() == mesh.GetBindPose())
    return highlight;
  // An empty joint slot keeps 0, so the list stays aligned with the character's joint array.
  for (size_t j = 0; j < joints.GetCount(); ++j)
    if (const CJoint* joint = joints[j])
      highlight[j] = (animationContext ? joint->IsSelected() : joint->IsLastSelected()) ? 1.f : 0.f;
  return highlight;
}

// Starts and counts are parallel lists in vertices, with one draw call for each run of the group.
void DrawRuns(CMeshDevice* device, const meshdraw::RenderArrays& render, size_t group) {
  const std::vector<uint32_t>& counts = render.MaterialRunCounts[group];
  const std::vector<uint32_t>& starts = render.MaterialRunStarts[group];
  for (size_t k = 0; k < counts.size(); ++k)
    device->DrawArrays(EPrimitive::Triangles, static_cast<int>(starts[k]), static_cast<int>(counts[k]));
}

void SetMatrices(CMeshDevice* device, CGPUSkinningManager* skinning) {
  CRenderEngine* engine = CRenderEngine::Get();
  device->SetUniform(skinning->Location("modelViewProjectionMatrix"),
                     engine->ComputeModelViewProjectionMatrix());
  device->SetUniform(skinning->Location("modelViewMatrix"), engine->ComputeModelViewMatrix());
  device->SetUniform(skinning->Location("normalMatrix"), engine->ComputeNormalMatrix());
}

}  // namespace

// In the animation context a mesh flagged _skinnedWithPomelia is drawn unskinned until
// _smoothSkinningProcessed is set. In other contexts _skinned alone decides.
bool CMesh::IsRenderSkinned() const {
  const CScene* scene = scenedocument::SceneOf(this);
  if (scene && scene->GetInterfaceContextIndex() == 1 && _skinnedWithPomelia && !_smoothSkinningProcessed)
    return false;
  return _skinned;
}

// Binds the vertex attributes that the next DrawArrays reads, so it has to be called again
// whenever the primitive changes. Attribute 1 carries the position in all three cases, from a
// different buffer each time; normals, tangents, binormals and UVs go with triangles only.
void CMesh::SendVBO(EPrimitive primitive) {
  CMeshDevice* device = CMeshDevice::Get();
  if (!device) return;
  CMeshDrawCaches& caches = DrawCaches();
  // Called for its effect on the caches, before the buffer names are read from them. Selection()
  // plays the same part for the point buffer below.
  caches.Render();
  const CMeshDrawCaches::RenderBuffers& b = caches.RenderNames();
  if (primitive == EPrimitive::Triangles) {
    device->SetVertexAttribute(1, b.PositionBuffer, 4);
    device->SetVertexAttribute(4, b.NormalBuffer, 4);
    device->SetVertexAttribute(5, b.TangentBuffer, 3);
    device->SetVertexAttribute(6, b.BinormalBuffer, 3);
    device->SetVertexAttribute(2, b.UVBuffer, 2);
  } else if (primitive == EPrimitive::Lines) {
    device->SetVertexAttribute(1, b.EdgePositionBuffer, 4);
  } else if (primitive == EPrimitive::Points) {
    caches.Selection();
    device->SetVertexAttribute(1, caches.PointBuffer(), 4);
  }
}

// Decides whether the mesh belongs to the current pass, then draws it with its own influences. An
// unskinned mesh depends on one switch only and needs no joint transforms.
void CMesh::Render() {
  if (!IsRenderSkinned()) {
    if (Switch(SwitchLayerFilterSet)) return;
    RenderSkinnedOrNot(_blendshapeInfluenceArray, 1.f, nullptr, nullptr);
    return;
  }
  // The two switches split skinned meshes between passes: those whose stack shows ghosts are drawn
  // under SwitchLayerFilterSet, the others under SwitchLayerFilterClear. A mesh without a current
  // stack counts as showing no ghosts and so belongs to the second group.
  if (Switch(SwitchLayerFilterSet) || Switch(SwitchLayerFilterClear)) {
    const CAnimStack* stack = CurrentStack(*this);
    if (Switch(SwitchLayerFilterSet) && !ShowsGhosts(stack)) return;
    if (Switch(SwitchLayerFilterClear) && stack && ShowsGhosts(stack)) return;
  }
  if (Switch(SwitchGhostsOnly)) return;
  // RenderSkinnedOrNot only sizes the joint arrays and computes no transforms, so those of the
  // drawn frame have to be brought up to date first.
  ComputeTransform(CurrentDrawnFrame);
  RenderSkinnedOrNot(_blendshapeInfluenceArray, 1.f, nullptr, nullptr);
}

// Draws the mesh, or a preview of one blendshape when blendshape is set, in the way the pass
// number asks. Passes up to 2 are shaded, with pass 1 in plain grey and pass 2 without highlight
// or selection. Pass 3 draws nothing, and 4 and 5 draw triangles with colour writes off. Pass 6
// draws the hidden wireframe, 7 a black fill with the front wireframe over it, and 8 that
// wireframe alone. A tint replaces the front wireframe colour and is handed to the shaded passes
// as a uniform.
void CMesh::RenderSkinnedOrNot(const std::vector<float>& influencesIn, float alpha, CBlendshape* blendshape,
                               const RGBAi* tint) {
  ComputeBlendshapeInfluenceArray();
  // The mesh's own weights are those just computed; a preview brings its target's list.
  const std::vector<float> influences = blendshape ? influencesIn : _blendshapeInfluenceArray;
  // A blendshape preview is drawn without skinning even when the mesh itself is skinned.
  const bool skinned = !blendshape && IsRenderSkinned();
  const int pass = Pass();
  if (pass == 3) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CMeshDevice* device = CMeshDevice::Get();
  CGPUSkinningManager* skinning = device ? CGPUSkinningManager::Get() : nullptr;
  // All early returns come before the culling state is changed, so there is nothing to restore on
  // these paths.
  if (!engine || !skinning || _vertexArray.empty()) return;
  engine->SetColor(CRenderEngine::_colorReset);
  const C3DRenderingPreferences* rendering =
      CPreferences::GetOrNot() ? CPreferences::Get()->GetPrefNode<C3DRenderingPreferences>() : nullptr;
  // Back faces are culled unless the preferences turn it off. The end of the method switches
  // culling on again for whatever is drawn next.
  engine->EnableCull(!rendering || rendering->GetBackFaceCull());
  std::vector<float> highlight;
  // The joint arrays must have one entry per joint of the character. Added entries are identity
  // matrices, which leave vertices in place, while existing entries keep the transforms already
  // computed.
  if (skinned) {
    highlight = JointHighlight(*this);
    const size_t joints = highlight.size();
    _jointTransfoArray.resize(joints, glm::mat4x3(1.f));
    _normalTransfoArray.resize(joints, glm::mat4x3(1.f));
    _jointTransfoMat4Array.resize(joints, Mat4f(1.f));
  }
  const bool unlit = Switch(SwitchUnlit);
  const meshdraw::RenderArrays& render = DrawCaches().Render();

  if (pass <= 2) {
    const CGPUSkinningManager::ShadedLocations at =
        skinning->ActivateRender(*this, skinned, highlight, influences, unlit);
    // A mask of 1 stands for no texture and 0 for a bound one, as the material branch below shows.
    device->SetUniform(at.textureMask, 1.f);
    device->SetUniform(at.useNormalMap, 1.f);
    device->SetUniform(at.emissiveMask, 1.f);
    device->SetUniform(at.alphaCoef, alpha);
    SendVBO(EPrimitive::Triangles);
    const size_t materials = _materialArray.GetCount();
    for (size_t group = 0; group < render.MaterialRunCounts.size(); ++group) {
      // A group beyond the end of the material list falls back to the first material: with 3
      // materials, group 5 uses material 0. With no materials at all, the group takes the grey
      // branch.
      const CMaterial* material = materials ? _materialArray[group < materials ? group : 0] : nullptr;
      const unsigned normalMap = material ? TextureId(material->GetColor(NormalMap)) : 0;
      // A normal map is used only when the mesh has tangents. The other branch writes 0
      // explicitly, because a uniform keeps its value from the previous group.
      if (normalMap && !_tangentArray.empty()) {
        engine->SetTexture(10, normalMap);
        device->SetUniform(at.useNormalMap, 1.f);
      } else {
        device->SetUniform(at.useNormalMap, 0.f);
      }
      unsigned diffuseTexture = 0;
      // Plain grey without specular or emissive light, both for pass 1, which ignores materials,
      // and for groups that have none.
      if (pass == 1 || !material) {
        device->SetUniform(skinning->Location("materialAmbient"), glm::vec4(0.5f, 0.5f, 0.5f, 1.f));
        device->SetUniform(skinning->Location("materialDiffuse"), glm::vec4(0.5f, 0.5f, 0.5f, 1.f));
        device->SetUniform(skinning->Location("materialSpecular"), glm::vec4(0.f, 0.f, 0.f, 1.f));
        device->SetUniform(skinning->Location("materialShininess"), 1e-5f);
        device->SetUniform(skinning->Location("materialEmissive"), glm::vec4(0.f, 0.f, 0.f, 1.f));
        device->SetUniform(at.textureMask, 1.f);
      } else {
        glm::vec4 ambient =
            Scaled(material->GetColor(Ambient).Value, material->GetScalar(AmbientFactor).Value);
        glm::vec4 diffuse =
            Scaled(material->GetColor(Diffuse).Value, material->GetScalar(DiffuseFactor).Value);
        glm::vec4 specular =
            Scaled(material->GetColor(Specular).Value, material->GetScalar(SpecularFactor).Value);
        glm::vec4 emissive =
            Scaled(material->GetColor(Emissive).Value, material->GetScalar(EmissiveFactor).Value);
        const RGBAf& t = material->GetColor(Transparency).Value;
        // Opacity falls with the length of the transparency colour, not with its average. Factor
        // 0.5 with (0.6, 0.8, 0), of length 1, gives 0.5. White has length 1.73, so a factor of
        // 0.6 already gives about -0.04, and an untextured group is then skipped.
        float opacity =
            1.f - material->GetScalar(TransparencyFactor).Value * glm::length(glm::vec3(t.r, t.g, t.b));
        diffuseTexture = TextureId(material->GetColor(Diffuse));
        const unsigned emissiveTexture = TextureId(material->GetColor(Emissive));
        // A textured material is drawn opaque; an untextured one that cannot be seen is skipped.
        if (diffuseTexture)
          opacity = 1.f;
        else if (opacity < 1e-5f)
          continue;
        // One opacity goes into all four colours and overwrites the alphas that Scaled multiplied
        // by their factors.
        ambient.a = diffuse.a = specular.a = emissive.a = opacity;
        // With an emissive texture the colour is set to black, and the texture carries the channel
        // once its mask is 0.
        if (emissiveTexture) emissive = glm::vec4(0.f, 0.f, 0.f, 1.f);
        device->SetUniform(skinning->Location("materialAmbient"), ambient);
        device->SetUniform(skinning->Location("materialDiffuse"), diffuse);
        device->SetUniform(skinning->Location("materialSpecular"), specular);
        // A zero or negative shininess is raised to 1e-5, the same value the grey material uses.
        device->SetUniform(skinning->Location("materialShininess"),
                           std::max(material->GetScalar(Shininess).Value, 1e-5f));
        device->SetUniform(skinning->Location("materialEmissive"), emissive);
        if (diffuseTexture) engine->SetTexture(0, diffuseTexture);
        device->SetUniform(at.textureMask, diffuseTexture ? 0.f : 1.f);
        if (emissiveTexture) engine->SetTexture(11, emissiveTexture);
        device->SetUniform(at.emissiveMask, emissiveTexture ? 0.f : 1.f);
        // Makes unit 0 the active one again, whichever of units 0, 10 and 11 were given textures
        // above.
        device->ActiveTextureUnit(0);
      }
      // Written for every group, also as 0, so that a tint from an earlier draw does not carry
      // over.
      device->SetUniform(skinning->Location("isTinted"), tint ? 1 : 0);
      if (tint) device->SetUniform(skinning->Location("tintedColor"), Unit(*tint));
      SetMatrices(device, skinning);
      DrawRuns(device, render, group);
    }
    skinning->DeactivateRender();
    // Comes after DeactivateRender because RenderSelection activates a program of its own.
    if (pass != 2) RenderSelection(influences, blendshape, skinned);
  } else if (pass == 4 || pass == 5) {
    const CGPUSkinningManager::ShadedLocations at =
        skinning->ActivateRender(*this, skinned, highlight, influences, unlit);
    device->SetUniform(at.textureMask, 1.f);
    device->SetUniform(at.useNormalMap, 1.f);
    device->SetUniform(at.alphaCoef, alpha);
    SetMatrices(device, skinning);
    SendVBO(EPrimitive::Triangles);
    // With the colour mask at 0 the triangles leave the picture unchanged and can affect only
    // other buffers, such as depth. The mask is set back to 7 after the draws, otherwise later
    // drawing would have no colour either.
    CRenderEngine::ColorMask none;
    none.mask = 0;
    engine->SetColorMask(none);
    for (size_t group = 0; group < render.MaterialRunCounts.size(); ++group) DrawRuns(device, render, group);
    CRenderEngine::ColorMask colour;
    colour.mask = 7;
    engine->SetColorMask(colour);
    skinning->DeactivateRender();
  } else {
    const RGBAi front = tint ? *tint
                             : Colour(CColorsPreferences::__WireframeFrontColor,
                                      CColorsPreferences::DefaultWireframeFrontColor);
    // Draws all edges once in one colour. It activates and deactivates its own program, so it must
    // not be called while another one is active; pass 7 therefore closes its fill first. With
    // hidden set, only the parts of edges that lie behind what is already in the depth buffer
    // appear.
    auto wire = [&](float intensity, const RGBAi& colour, bool hidden) {
      const CGPUSkinningManager::WireLocations at =
          skinning->ActivateRenderWireframe(*this, skinned, highlight, influences);
      device->SetUniform(at.wireIntensity, intensity);
      device->SetUniform(at.alphaCoef, alpha);
      device->SetUniform(skinning->Location("modelViewProjectionMatrix"),
                         engine->ComputeModelViewProjectionMatrix());
      device->SetUniform(skinning->Location("colorVP"), Unit(colour));
      SendVBO(EPrimitive::Lines);
      if (hidden) {
        // Under a greater-than depth test, writing depth would replace nearer values with farther
        // ones and spoil the buffer for later draws.
        engine->EnableDepthWrite(false);
        device->SetDepthGreater(true);
      }
      device->DrawArrays(EPrimitive::Lines, 0, static_cast<int>(render.EdgeVertexCount));
      if (hidden) device->SetDepthGreater(false);
      // Runs for visible lines as well, where it changes nothing if depth writes were already on.
      engine->EnableDepthWrite(true);
      device->SetUniform(at.wireIntensity, 1.f);
      skinning->DeactivateRenderWireframe();
    };
    // Hidden edges use the back colour at a lower intensity and ignore the tint.
    if (pass == 6) {
      wire(0.7f,
           Colour(CColorsPreferences::__WireframeBackColor, CColorsPreferences::DefaultWireframeBackColor),
           true);
    } else {
      // The fill comes first so that the edges are drawn over it. All material colours are zero,
      // so the surface itself adds no shading.
      if (pass == 7) {
        const CGPUSkinningManager::ShadedLocations at =
            skinning->ActivateRender(*this, skinned, highlight, influences, unlit);
        device->SetUniform(at.textureMask, 1.f);
        device->SetUniform(at.useNormalMap, 1.f);
        device->SetUniform(at.emissiveMask, 1.f);
        device->SetUniform(at.alphaCoef, alpha);
        SendVBO(EPrimitive::Triangles);
        for (size_t group = 0; group < render.MaterialRunCounts.size(); ++group) {
          for (const char* name :
               {"materialAmbient", "materialDiffuse", "materialSpecular", "materialEmissive"})
            device->SetUniform(skinning->Location(name), glm::vec4(0.f));
          device->SetUniform(skinning->Location("materialShininess"), 1e-5f);
          SetMatrices(device, skinning);
          DrawRuns(device, render, group);
        }
        skinning->DeactivateRender();
      }
      if (pass == 7 || pass == 8) {
        wire(1.f, front, false);
        RenderSelection(influences, blendshape, skinned);
      }
    }
  }
  // Culling goes back on whatever the preference was, for passes that drew nothing as well.
  engine->EnableCull(true);
}

// Draws the first selection found among the children of the mesh, or of the blendshape in a
// preview. A selection that targets the vertex array is shown as points, and one without a target
// member, meaning the whole object, as white edges. Other targets draw nothing.
void CMesh::RenderSelection(const std::vector<float>& influences, CBlendshape* blendshape, bool skinned) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CMeshDevice* device = CMeshDevice::Get();
  CGPUSkinningManager* skinning = device ? CGPUSkinningManager::Get() : nullptr;
  if (!engine || !skinning) return;
  const CDataObject* owner = blendshape ? static_cast<const CDataObject*>(blendshape) : this;
  const CSelection* selection = nullptr;
  // The cast result is assigned on each turn, so selection is null again after a child of another
  // type and stays null if no child matches.
  for (CDataObject* child : owner->GetChildren())
    if ((selection = dynamic_cast<const CSelection*>(child))) break;
  if (!selection) return;
  if (selection->GetTargetMember() == &__VertexArray) {
    skinning->ActivateRenderSelection(*this, skinned, influences, EPrimitive::Points);
    const bool copySkin = selection->IsForCopySkin();
    // The size follows the resource scale: at a scale of 2, points are 8 wide, or 12 for a
    // copy-skin selection.
    device->SetPointSize(CRenderEngine::ResourcesScale * (copySkin ? 6.f : 4.f));
    device->SetUniform(skinning->Location("modelViewProjectionMatrix"),
                       engine->ComputeModelViewProjectionMatrix());
    device->SetUniform(skinning->Location("colorVP"),
                       Unit(copySkin ? Colour(CColorsPreferences::__VertexSelectedForCopySkinColor,
                                              CColorsPreferences::DefaultVertexSelectedForCopySkinColor)
                                     : Colour(CColorsPreferences::__VertexSelectedColor,
                                              CColorsPreferences::DefaultVertexSelectedColor)));
    // Without the depth test, selected vertices behind the surface show through. Both settings are
    // switched back on after the points are drawn.
    engine->EnableDepthTest(false);
    engine->EnableMultisample(false);
    SendVBO(EPrimitive::Points);
    const meshdraw::SelectionArrays& points = DrawCaches().Selection();
    device->DrawArrays(EPrimitive::Points, 0, static_cast<int>(points.PointVertexIndices.size()));
    // 0xFFFFFFFF means there is no last selected point. Otherwise the value is a place in the
    // point buffer, not a vertex index, and that point is drawn a second time over the others in
    // its own colour.
    if (points.LastSelectedPoint != 0xFFFFFFFFu) {
      device->SetUniform(skinning->Location("colorVP"),
                         Unit(copySkin ? Colour(CColorsPreferences::__VertexLastSelectedForCopySkinColor,
                                                CColorsPreferences::DefaultVertexLastSelectedForCopySkinColor)
                                       : Colour(CColorsPreferences::__VertexLastSelectedColor,
                                                CColorsPreferences::DefaultVertexLastSelectedColor)));
      device->DrawArrays(EPrimitive::Points, static_cast<int>(points.LastSelectedPoint), 1);
    }
    device->SetPointSize(1.f);
    engine->EnableDepthTest(true);
    engine->EnableMultisample(true);
  } else if (!selection->GetTargetMember()) {
    skinning->ActivateRenderSelection(*this, skinned, influences, EPrimitive::Lines);
    device->SetUniform(skinning->Location("modelViewProjectionMatrix"),
                       engine->ComputeModelViewProjectionMatrix());
    device->SetUniform(skinning->Location("colorVP"), glm::vec4(1.f));
    SendVBO(EPrimitive::Lines);
    device->DrawArrays(EPrimitive::Lines, 0, static_cast<int>(DrawCaches().Render().EdgeVertexCount));
  } else {
    // Programs are activated inside the two branches above, so this return leaves none to
    // deactivate.
    return;
  }
  skinning->DeactivateRenderSelection();
}

// The influence list passed here is not used: with forBlendshape false, the callee takes the
// mesh's own list after recomputing it.
void CMesh::RenderPick(unsigned& counter, const CElementPredicate* elements) {
  RenderPickForMeshOrBlendshape(counter, elements, _blendshapeInfluenceArray, false);
}

// Draws the polygons so that each pixel can be traced back to one of them. Identifiers run from
// counter in list order: with counter at 100 and 4 polygons they are 100 to 103, and counter
// leaves as 104. The predicate limits what is drawn but not the numbering.
void CMesh::RenderPickForMeshOrBlendshape(unsigned& counter, const CElementPredicate* elements,
                                          const std::vector<float>& influencesIn, bool forBlendshape) {
  ComputeBlendshapeInfluenceArray();
  const std::vector<float> influences = forBlendshape ? influencesIn : _blendshapeInfluenceArray;
  // While vertices are hidden, identifiers count places in the visible polygon list, not in the
  // full one. The code that turns an identifier back into a polygon has to use the same list,
  // which is updated here before it is read.
  const bool hidden = HasHiddenVertices();
  if (hidden) UpdateHiddenVerticesData();
  const std::vector<CPolygon>& polygons = hidden ? _visiblePolygonArray : _polygonArray;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CMeshDevice* device = CMeshDevice::Get();
  CGPUSkinningManager* skinning = device ? CGPUSkinningManager::Get() : nullptr;
  const bool skinned = IsRenderSkinned() && !forBlendshape;
  if (engine && skinning) {
    // Without culling, polygons that face away from the view can be picked too.
    engine->EnableCull(false);
    if (skinned) ComputeTransform(CurrentDrawnFrame);
    skinning->ActivateRenderPick(*this, skinned, influences);
    device->SetUniform(skinning->Location("modelViewProjectionMatrix"),
                       engine->ComputeModelViewProjectionMatrix());
  }
  // Each polygon's identifier is the counter plus its place in the list: the program reads it for
  // each triangle from the triangle table, so that a run of consecutive drawn polygons is one
  // indexed draw over the shared vertices, each vertex deformed once rather than once per corner.
  // Polygons of fewer than three corners have no triangle: they take an identifier only.
  const uint32_t base = counter;
  // Advanced before the return below, so objects numbered after this mesh get the same identifiers
  // even when nothing can be drawn.
  counter += static_cast<uint32_t>(polygons.size());
  if (!engine || !skinning) return;
  device->SetUniform(skinning->Location("pickBase"), static_cast<int>(base));
  device->SetUniform(skinning->Location("pickPolygons"), 1);
  const int firstTriangle = skinning->Location("pickFirstTriangle");
  // Takes a range in triangles and converts it to indices: from 10 and count 4 draw 12 indices
  // starting at index 30. The uniform has to be set before each draw, since it tells the program
  // where in the triangle table that draw begins.
  const auto drawTriangles = [&](int from, int count) {
    device->SetUniform(firstTriangle, from);
    device->DrawElements(EPrimitive::Triangles, 3 * from, 3 * count);
  };
  // When the pick reads a few pixels and the card draws the rest shape, the triangles that cannot
  // reach them are left out: the card's work then follows the pixels read, not the mesh's size.
  std::vector<uint8_t> reach;
  int region[4], viewport[4];
  // Skinning or any non-zero influence moves vertices on the card, where a test on the rest
  // positions could drop triangles that do reach the region. If any condition fails, reach stays
  // empty and all triangles of a run are drawn.
  if (CViewRenderer::PickRegion(region[0], region[1], region[2], region[3]) && !skinned &&
      std::all_of(influences.begin(), influences.end(), [](float w) { return w == 0.f; }) &&
      device->GetViewport(viewport))
    meshdraw::MarkTrianglesNearRegion(DrawCaches().Render(), engine->ComputeModelViewProjectionMatrix(),
                                      viewport, region, reach);
  // Runs in triangles.
  int first = 0, runFirst = 0, runCount = 0;
  // Draws the open run and closes it: setting runCount to 0 makes the next accepted polygon start
  // a new one.
  const auto draw = [&] {
    if (reach.empty()) {
      drawTriangles(runFirst, runCount);
    } else {
      // Marked triangles, a short gap of unmarked ones drawn with them rather than apart.
      const int end = runFirst + runCount;
      int from = -1, last = -1;
      for (int t = runFirst; t < end; ++t) {
        if (!reach[static_cast<size_t>(t)]) continue;
        // Gaps are bridged to save draw calls. With triangles 5, 8 and 30 marked, 5 to 8 go out as
        // one draw of 4 triangles, and 30 starts another because it is 22 past the last marked
        // one. Bridged triangles keep their correct identifiers, so drawing them does no harm.
        if (from >= 0 && t - last > 16) {
          drawTriangles(from, last + 1 - from);
          from = -1;
        }
        if (from < 0) from = t;
        last = t;
      }
      // Sends the last stretch. A run without any marked triangle leaves from at -1 and draws
      // nothing.
      if (from >= 0) drawTriangles(from, last + 1 - from);
    }
    runCount = 0;
  };
  for (uint32_t p = 0; p < polygons.size(); ++p) {
    const size_t n = polygons[p].IndexArray.size();
    // A polygon of n corners takes n - 2 triangles, so a quad has 2 and a pentagon 3. The test
    // comes before the subtraction because n is unsigned and would wrap below 2.
    const int t = n >= 3 ? static_cast<int>(n - 2) : 0;
    if (t > 0) {
      // A rejected polygon ends the run, while one without triangles does not interrupt it.
      // Without a predicate every polygon is accepted.
      if (!elements || (*elements)(this, p)) {
        if (runCount == 0) runFirst = first;
        runCount += t;
      } else if (runCount > 0) {
        draw();
      }
    }
    // Advances for rejected polygons too, as they still occupy their place in the index buffer. A
    // quad, a rejected quad and a triangle give the runs 0 to 1 and 4 to 4.
    first += t;
  }
  // The loop closes a run only on a rejected polygon, so a run that reaches the end of the list is
  // drawn here.
  if (runCount > 0) draw();
  // Both uniforms return to 0 while the program is still active, so that later draws with it do
  // not read identifiers from the triangle table.
  device->SetUniform(skinning->Location("pickPolygons"), 0);
  device->SetUniform(firstTriangle, 0);
  skinning->DeactivateRenderSelection();
}
