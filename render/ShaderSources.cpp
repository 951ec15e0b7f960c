// The GLSL 3.30 core sources of the interface, view and mesh programs. Each stage is compiled with
// "#version 330\n" (and, for the mesh programs, their "#define" lines) in front of the text here.
//
// Shared vertex inputs of the render engine's batch: location 1 position, 2 texture coordinates,
// 3 colour. Interface textures are on unit 0 ("colorMap").
#include "render/ShaderSourceProxy.h"

#include <cstring>

namespace {

// Batch vertex stage: position and colour.
const char kColorVS[] = R"(
layout(location = 1) in vec3 position;
layout(location = 3) in vec4 color;
uniform mat4 modelViewProjectionMatrix;
out vec4 vColor;
void main() {
  vColor = color;
  gl_Position = modelViewProjectionMatrix * vec4(position, 1.0);
}
)";

// Batch vertex stage: position, texture coordinates and colour.
const char kUVVS[] = R"(
layout(location = 1) in vec3 position;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec4 color;
uniform mat4 modelViewProjectionMatrix;
out vec4 vColor;
out vec2 vUV;
void main() {
  vColor = color;
  vUV = uv;
  gl_Position = modelViewProjectionMatrix * vec4(position, 1.0);
}
)";

// The texture tinted by the current colour. Single-channel textures (glyphs, stamps) read as
// (1, 1, 1, coverage), so they tint the same way as RGBA images. Past the window column "limit"
// the text fades towards "alphaBase" over "coef" pixels.
const char kDrawAlphaFS[] = R"(
in vec4 vColor;
in vec2 vUV;
uniform sampler2D colorMap;
uniform float limit = 0.0;
uniform float coef = 16.0;
uniform float alphaBase = 1.0;
out vec4 fragColor;
void main() {
  vec4 texel = texture(colorMap, vUV);
  float fade = 1.0;
  if (alphaBase < 1.0) {
    float span = max(coef, 1.0);
    fade = max(alphaBase, clamp((limit - gl_FragCoord.x) / span, 0.0, 1.0));
  }
  fragColor = vColor * texel * vec4(1.0, 1.0, 1.0, fade);
}
)";

// The pick colour, unchanged, wherever the stamp or texture covers at least half. Both the stamps'
// pick ("DrawAlphaPick") and the textured pick ("DrawPick") run this one program.
const char kDrawAlphaPickFS[] = R"(
in vec4 vColor;
in vec2 vUV;
uniform sampler2D colorMap;
out vec4 fragColor;
void main() {
  if (texture(colorMap, vUV).a < 0.5) discard;
  fragColor = vColor;
}
)";

// The current colour with the texture's alpha.
const char kDrawAlphaColorOnUVFS[] = R"(
in vec4 vColor;
in vec2 vUV;
uniform sampler2D colorMap;
out vec4 fragColor;
void main() {
  fragColor = vec4(vColor.rgb, vColor.a * texture(colorMap, vUV).a);
}
)";

// The interpolated colour with an ordered 4x4 dither of one level, which breaks the bands of
// slow gradients.
const char kDitherGradientFS[] = R"(
in vec4 vColor;
out vec4 fragColor;
const float bayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                  3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy) & 3;
  float threshold = (bayer[p.y * 4 + p.x] + 0.5) / 16.0 - 0.5;
  fragColor = vec4(vColor.rgb + vec3(threshold / 255.0), vColor.a);
}
)";

// Hue along u, saturation along v, at full value.
const char kColorPickerGradientFS[] = R"(
in vec4 vColor;
in vec2 vUV;
out vec4 fragColor;
vec3 hsv2rgb(vec3 c) {
  vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
  return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
void main() {
  fragColor = vec4(hsv2rgb(vec3(vUV.x, vUV.y, 1.0)), vColor.a);
}
)";

// The plain interpolated colour.
const char kDefaultColorFS[] = R"(
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

// The texture modulated by the colour.
const char kDefaultUVFS[] = R"(
in vec4 vColor;
in vec2 vUV;
uniform sampler2D colorMap;
out vec4 fragColor;
void main() {
  fragColor = vColor * texture(colorMap, vUV);
}
)";

// Manipulator meshes: position and normal from the mesh's own arrays.
const char kMRSVS[] = R"(
layout(location = 1) in vec3 position;
layout(location = 4) in vec3 normal;
uniform mat4 modelViewProjectionMatrix;
uniform mat4 modelViewMatrix;
out vec3 vNormal;
void main() {
  vNormal = mat3(modelViewMatrix) * normal;
  gl_Position = modelViewProjectionMatrix * vec4(position, 1.0);
}
)";

// Flat colour with a light from the eye.
const char kMRSFS[] = R"(
in vec3 vNormal;
uniform vec4 colorVP;
out vec4 fragColor;
void main() {
  float light = 0.6 + 0.4 * abs(normalize(vNormal).z);
  fragColor = vec4(colorVP.rgb * light, colorVP.a);
}
)";

// The halo: strongest where the surface faces the eye, fading to its rim.
const char kMRSAureoleFS[] = R"(
in vec3 vNormal;
uniform vec4 colorVP;
out vec4 fragColor;
void main() {
  float facing = abs(normalize(vNormal).z);
  fragColor = vec4(colorVP.rgb, colorVP.a * facing * facing);
}
)";

// Wide lines: the geometry stage turns each line into a quad "width" pixels wide (with square
// ends). The pixel size in clip units comes from the matrix (the interface's pixel projection);
// "ratio" (width / height of the widget) stands in when the matrix gives none horizontally.
// "stipple" (0: solid) is a 16-bit pattern read one bit per pixel along each segment from its
// start, the lowest bit first, as the fixed pipeline's line stipple with factor 1.
const char kLineVS[] = R"(
layout(location = 1) in vec3 position;
layout(location = 3) in vec4 color;
uniform mat4 modelViewProjectionMatrix;
out vec4 gColor;
void main() {
  gColor = color;
  gl_Position = modelViewProjectionMatrix * vec4(position, 1.0);
}
)";

const char kLineGS[] = R"(
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
uniform mat4 modelViewProjectionMatrix;
uniform float ratio = 1.0;
uniform float width = 1.0;
in vec4 gColor[];
out vec4 vColor;
out float vDistance;
void main() {
  float pixelY = abs(modelViewProjectionMatrix[1][1]);
  float pixelX = abs(modelViewProjectionMatrix[0][0]);
  if (pixelX == 0.0) pixelX = pixelY / max(ratio, 0.0001);
  vec2 pixel = vec2(pixelX, pixelY);
  vec2 a = gl_in[0].gl_Position.xy / gl_in[0].gl_Position.w;
  vec2 b = gl_in[1].gl_Position.xy / gl_in[1].gl_Position.w;
  vec2 d = (b - a) / pixel;
  float len = length(d);
  vec2 dir = len > 0.0 ? d / len : vec2(1.0, 0.0);
  vec2 n = vec2(-dir.y, dir.x);
  float h = 0.5 * width;
  vec2 along = dir * h * pixel;
  vec2 across = n * h * pixel;
  vec4 pa = vec4(a - along, 0.0, 1.0);
  vec4 pb = vec4(b + along, 0.0, 1.0);
  pa.z = gl_in[0].gl_Position.z / gl_in[0].gl_Position.w;
  pb.z = gl_in[1].gl_Position.z / gl_in[1].gl_Position.w;
  vColor = gColor[0];
  vDistance = -h;
  gl_Position = vec4(pa.xy + across, pa.z, 1.0);
  EmitVertex();
  gl_Position = vec4(pa.xy - across, pa.z, 1.0);
  EmitVertex();
  vColor = gColor[1];
  vDistance = len + h;
  gl_Position = vec4(pb.xy + across, pb.z, 1.0);
  EmitVertex();
  gl_Position = vec4(pb.xy - across, pb.z, 1.0);
  EmitVertex();
  EndPrimitive();
}
)";

const char kLineFS[] = R"(
in vec4 vColor;
in float vDistance;
uniform int stipple = 0;
out vec4 fragColor;
void main() {
  if (stipple != 0 && ((stipple >> (int(floor(max(vDistance, 0.0))) & 15)) & 1) == 0) discard;
  fragColor = vColor;
}
)";

// GPU skinning of meshes, one source for three programs (SELECTION: flat "colorVP", or with
// "pickPolygons" set the pick identifier "pickBase" + the triangle's polygon in four bytes; WIREFRAME:
// lines in "colorVP" at "wireIntensity"; neither: shaded triangles). Attributes: 0 the element's
// position in the mesh's full stream, 1 the rest position, 2 texture coordinates, 4 normal, 5
// tangent, 6 binormal, 7 and 8 the weights of influences 1-4 and 5-8, 9 and 10 their joints.
// Texture buffers hold one float per texel: 1 the joints' highlight, 2 and 3 the joints' skinning
// and normal matrices (4x3, twelve texels each, column after column), 4 the targets' weights, 5
// each element's vertex, 6 and 7 the targets' vertex and normal offsets (four texels each,
// target-major), 8 each triangle corner's interactive-face mark, 9 each corner's ordinal; unit 12
// holds one unsigned integer per texel, each picked triangle's polygon: the pick draws triangles
// from "pickFirstTriangle" on, so that triangle "pickFirstTriangle" + gl_PrimitiveID reads its
// polygon there.
// "vSkinnedPosition" carries the deformed position in the mesh's space (read back by tests).
const char kSkinVS[] = R"(
layout(location = 0) in float elementIndex;
layout(location = 1) in vec4 inPosition;
layout(location = 2) in vec2 inUV;
layout(location = 4) in vec4 inNormal;
layout(location = 5) in vec3 inTangent;
layout(location = 6) in vec3 inBinormal;
layout(location = 7) in vec4 inWeightsLow;
layout(location = 8) in vec4 inWeightsHigh;
layout(location = 9) in vec4 inJointsLow;
layout(location = 10) in vec4 inJointsHigh;
uniform mat4 modelViewProjectionMatrix;
uniform mat4 modelViewMatrix;
uniform mat4 normalMatrix;
uniform int isSkinned;
uniform float skinningAlpha;
uniform int numberOfBlendshapes;
uniform int numberOfVerticesPerBlendshape;
uniform int numberOfNormalsPerBlendshape;
uniform samplerBuffer selectionArray;
uniform samplerBuffer jointTransformationMatrixArray;
uniform samplerBuffer jointNormalTransformationMatrixArray;
uniform samplerBuffer influenceArray;
uniform samplerBuffer vertexIndexArray;
uniform samplerBuffer blendshapesVertexArray;
uniform samplerBuffer blendshapesNormalArray;
uniform samplerBuffer blendshapeControllerInteractiveFaces;
uniform samplerBuffer normalIndexArray;
out vec4 vSkinnedPosition;
out vec3 vNormal;
out vec3 vViewPosition;
out vec2 vUV;
out vec3 vTangent;
out float vZone;
out float vInteractive;
float fetch(samplerBuffer array, int texel) { return texelFetch(array, texel).r; }
vec4 fetch4(samplerBuffer array, int element) {
  int t = element * 4;
  return vec4(fetch(array, t), fetch(array, t + 1), fetch(array, t + 2), fetch(array, t + 3));
}
mat4 fetchMatrix(samplerBuffer array, int joint) {
  int t = joint * 12;
  mat4 m = mat4(1.0);
  for (int c = 0; c < 4; ++c)
    m[c] = vec4(fetch(array, t + 3 * c), fetch(array, t + 3 * c + 1), fetch(array, t + 3 * c + 2),
                c == 3 ? 1.0 : 0.0);
  return m;
}
void main() {
  int element = int(elementIndex + 0.5);
  vec4 position = vec4(inPosition.xyz, 1.0);
  vec3 normal = inNormal.xyz;
#if !defined(SELECTION) && !defined(WIREFRAME)
  int corner = int(fetch(normalIndexArray, element) + 0.5);
#endif
  if (numberOfBlendshapes > 0) {
    int v = int(fetch(vertexIndexArray, element) + 0.5);
    for (int b = 0; b < numberOfBlendshapes; ++b) {
      float w = fetch(influenceArray, b);
      if (w == 0.0) continue;
      position.xyz += w * fetch4(blendshapesVertexArray, b * numberOfVerticesPerBlendshape + v).xyz;
#if !defined(SELECTION) && !defined(WIREFRAME)
      normal += w * fetch4(blendshapesNormalArray, b * numberOfNormalsPerBlendshape + corner).xyz;
#endif
    }
  }
  float zone = 0.0;
  if (isSkinned != 0) {
    float weights[8] = float[8](inWeightsLow.x, inWeightsLow.y, inWeightsLow.z, inWeightsLow.w,
                                inWeightsHigh.x, inWeightsHigh.y, inWeightsHigh.z, inWeightsHigh.w);
    float joints[8] = float[8](inJointsLow.x, inJointsLow.y, inJointsLow.z, inJointsLow.w,
                               inJointsHigh.x, inJointsHigh.y, inJointsHigh.z, inJointsHigh.w);
    mat4 skin = mat4(0.0);
    float total = 0.0;
    for (int k = 0; k < 8; ++k) {
      if (weights[k] == 0.0) continue;
      int j = int(joints[k] + 0.5);
      skin += weights[k] * fetchMatrix(jointTransformationMatrixArray, j);
      total += weights[k];
#if !defined(SELECTION)
      zone += weights[k] * fetch(selectionArray, j);
#endif
    }
    // Elements without influence keep their rest position, as on the processor.
    if (total > 1e-5) {
      position = vec4((skin * position).xyz / total, 1.0);
#if !defined(SELECTION) && !defined(WIREFRAME)
      mat4 normalSkin = mat4(0.0);
      for (int k = 0; k < 8; ++k)
        if (weights[k] != 0.0)
          normalSkin += weights[k] * fetchMatrix(jointNormalTransformationMatrixArray, int(joints[k] + 0.5));
      normal = mat3(normalSkin) * normal;
#endif
    }
  }
  vSkinnedPosition = position;
  vZone = zone * skinningAlpha;
#if !defined(SELECTION) && !defined(WIREFRAME)
  vInteractive = fetch(blendshapeControllerInteractiveFaces, element);
#else
  vInteractive = 0.0;
#endif
  vNormal = mat3(normalMatrix) * normal;
  vTangent = mat3(normalMatrix) * inTangent;
  vViewPosition = (modelViewMatrix * position).xyz;
  vUV = inUV;
  gl_Position = modelViewProjectionMatrix * position;
}
)";

const char kSkinFS[] = R"(
in vec3 vNormal;
in vec3 vViewPosition;
in vec2 vUV;
in vec3 vTangent;
in float vZone;
in float vInteractive;
#if defined(SELECTION)
uniform int pickPolygons = 0;
uniform int pickBase = 0;
uniform int pickFirstTriangle = 0;
uniform usamplerBuffer pickTrianglePolygons;
#endif
uniform vec4 colorVP;
uniform float textureMask;
uniform float useNormalMap;
uniform float emissiveMask;
uniform float alphaCoef;
uniform int isUnlit;
uniform float wireIntensity;
uniform float blendshapeInteractiveZoneAlpha;
uniform int isTinted;
uniform vec4 tintedColor;
uniform vec4 materialAmbient;
uniform vec4 materialDiffuse;
uniform vec4 materialEmissive;
uniform vec4 materialSpecular;
uniform float materialShininess;
// The views' light colours; a mesh drawn outside a view is lit by the same defaults.
uniform vec4 lightAmbiant = vec4(0.15, 0.15, 0.15, 1.0);
uniform vec4 lightDiffuse = vec4(1.0, 1.0, 1.0, 1.0);
uniform vec4 lightSpecular = vec4(0.5, 0.5, 0.5, 1.0);
uniform sampler2D colorMap;
uniform sampler2D normalMap;
uniform sampler2D emissiveMap;
out vec4 fragColor;
// Skinning zones of highlighted joints show in orange, interactive blendshape faces in cyan.
const vec3 kZoneColor = vec3(1.0, 0.55, 0.1);
const vec3 kInteractiveColor = vec3(0.2, 0.8, 1.0);
void main() {
#if defined(SELECTION)
  if (pickPolygons != 0) {
    // The identifier's bytes, lowest first, as the pick reads them back.
    uint id = uint(pickBase) + texelFetch(pickTrianglePolygons, pickFirstTriangle + gl_PrimitiveID).r;
    fragColor = vec4(uvec4(id, id >> 8, id >> 16, id >> 24) & 255u) / 255.0;
  } else {
    fragColor = colorVP;
  }
#elif defined(WIREFRAME)
  vec3 wire = mix(colorVP.rgb, kZoneColor, clamp(vZone, 0.0, 1.0));
  fragColor = vec4(wire * wireIntensity, colorVP.a * alphaCoef);
#else
  // A mesh without normals is lit by its faces' own normals.
  vec3 n = length(vNormal) > 1e-6 ? normalize(gl_FrontFacing ? vNormal : -vNormal)
                                  : normalize(cross(dFdx(vViewPosition), dFdy(vViewPosition)));
  if (useNormalMap > 0.5) {
    vec3 t = normalize(vTangent - n * dot(n, vTangent));
    vec3 b = cross(n, t);
    vec3 m = texture(normalMap, vUV).xyz * 2.0 - 1.0;
    n = normalize(mat3(t, b, n) * m);
  }
  vec4 diffuse = materialDiffuse;
  if (textureMask < 0.5) diffuse *= texture(colorMap, vUV);
  vec3 emissive = materialEmissive.rgb;
  if (emissiveMask < 0.5) emissive += texture(emissiveMap, vUV).rgb;
  vec3 color;
  if (isUnlit != 0) {
    color = diffuse.rgb + emissive;
  } else {
    // A head light.
    vec3 l = vec3(0.0, 0.0, 1.0);
    vec3 v = normalize(-vViewPosition);
    float lambert = max(dot(n, l), 0.0);
    float specularTerm = pow(max(dot(reflect(-l, n), v), 0.0), max(materialShininess, 1.0));
    color = lightAmbiant.rgb * materialAmbient.rgb + lightDiffuse.rgb * diffuse.rgb * lambert +
            lightSpecular.rgb * materialSpecular.rgb * specularTerm + emissive;
  }
  color = mix(color, kZoneColor, clamp(vZone, 0.0, 1.0));
  color = mix(color, kInteractiveColor, clamp(vInteractive * blendshapeInteractiveZoneAlpha, 0.0, 1.0));
  if (isTinted != 0) color = mix(color, tintedColor.rgb, 0.6);
  fragColor = vec4(color, diffuse.a * alphaCoef);
#endif
}
)";

#define POM_SOURCE(text) ShaderSourceProxy(text, static_cast<int>(sizeof(text) - 1))

const ShaderSourceProxy kSources[shadersources::SourceCount] = {
    POM_SOURCE(kUVVS),           POM_SOURCE(kDrawAlphaFS),            // DrawAlpha
    POM_SOURCE(kUVVS),           POM_SOURCE(kDrawAlphaPickFS),        // DrawAlphaPick
    POM_SOURCE(kUVVS),           POM_SOURCE(kDrawAlphaColorOnUVFS),   // DrawAlphaColorOnUV
    POM_SOURCE(kColorVS),        POM_SOURCE(kDitherGradientFS),       // DitherGradient
    POM_SOURCE(kUVVS),           POM_SOURCE(kColorPickerGradientFS),  // ColorPickerGradient
    POM_SOURCE(kColorVS),        POM_SOURCE(kDefaultColorFS),         // defaultShaderColor
    POM_SOURCE(kUVVS),           POM_SOURCE(kDefaultUVFS),            // defaultShaderUV
    POM_SOURCE(kMRSVS),          POM_SOURCE(kMRSFS),                  // MRS
    POM_SOURCE(kMRSVS),          POM_SOURCE(kMRSAureoleFS),           // MRSAureole
    POM_SOURCE(kLineVS),         POM_SOURCE(kLineGS),                 // LineToTriangle
    POM_SOURCE(kLineFS),                                              //
    POM_SOURCE(kSkinVS),         POM_SOURCE(kSkinFS),                 // GPU skinning programs
};

}  // namespace

const ShaderSourceProxy& shadersources::Get(ESource source) {
  return kSources[source];
}
