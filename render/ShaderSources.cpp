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
  gl_Position = vec4(pa.xy + across, pa.z, 1.0);
  EmitVertex();
  gl_Position = vec4(pa.xy - across, pa.z, 1.0);
  EmitVertex();
  vColor = gColor[1];
  gl_Position = vec4(pb.xy + across, pb.z, 1.0);
  EmitVertex();
  gl_Position = vec4(pb.xy - across, pb.z, 1.0);
  EmitVertex();
  EndPrimitive();
}
)";

// GPU skinning of meshes. Per vertex: location 0 the vertex index, 7 position, 8 normal,
// 9 texture coordinates and 10 tangent. Joint matrices are four texels each in
// "jointTransformationMatrixArray" (normal matrices likewise); "influenceArray" holds per vertex
// (first influence, count) and then (joint, weight) pairs; blendshape offsets are added before
// skinning. SELECTION draws the selection colour per vertex, WIREFRAME a flat wire colour.
const char kSkinVS[] = R"(
layout(location = 0) in float vertexIndex;
layout(location = 7) in vec4 inPosition;
layout(location = 8) in vec4 inNormal;
layout(location = 9) in vec4 inUV;
layout(location = 10) in vec4 inTangent;
uniform mat4 modelViewProjectionMatrix;
uniform mat4 modelViewMatrix;
uniform mat4 normalMatrix;
uniform int isSkinned;
uniform float skinningAlpha;
uniform int numberOfBlendshapes;
uniform int numberOfVerticesPerBlendshape;
uniform int numberOfNormalsPerBlendshape;
uniform samplerBuffer jointTransformationMatrixArray;
uniform samplerBuffer jointNormalTransformationMatrixArray;
uniform samplerBuffer influenceArray;
uniform samplerBuffer vertexIndexArray;
uniform samplerBuffer blendshapesVertexArray;
uniform samplerBuffer blendshapesNormalArray;
uniform samplerBuffer normalIndexArray;
uniform samplerBuffer selectionArray;
out vec3 vNormal;
out vec3 vViewPosition;
out vec2 vUV;
out vec3 vTangent;
out float vSelection;
mat4 fetchMatrix(samplerBuffer array, int index) {
  return mat4(texelFetch(array, index * 4), texelFetch(array, index * 4 + 1),
              texelFetch(array, index * 4 + 2), texelFetch(array, index * 4 + 3));
}
void main() {
  int index = int(vertexIndex);
  vec4 position = vec4(inPosition.xyz, 1.0);
  vec3 normal = inNormal.xyz;
  for (int s = 0; s < numberOfBlendshapes; ++s) {
    int v = int(texelFetch(vertexIndexArray, index).r);
    int n = int(texelFetch(normalIndexArray, index).r);
    vec4 offset = texelFetch(blendshapesVertexArray, s * numberOfVerticesPerBlendshape + v);
    position.xyz += offset.xyz * offset.w;
    normal += texelFetch(blendshapesNormalArray, s * numberOfNormalsPerBlendshape + n).xyz * offset.w;
  }
  if (isSkinned != 0) {
    vec4 range = texelFetch(influenceArray, index);
    vec4 skinned = vec4(0.0);
    vec3 skinnedNormal = vec3(0.0);
    for (int i = 0; i < int(range.y); ++i) {
      vec4 influence = texelFetch(influenceArray, int(range.x) + i);
      int joint = int(influence.x);
      skinned += influence.y * (fetchMatrix(jointTransformationMatrixArray, joint) * position);
      skinnedNormal += influence.y * mat3(fetchMatrix(jointNormalTransformationMatrixArray, joint)) * normal;
    }
    position = mix(position, skinned, skinningAlpha);
    normal = mix(normal, skinnedNormal, skinningAlpha);
  }
  vNormal = mat3(normalMatrix) * normal;
  vTangent = mat3(normalMatrix) * inTangent.xyz;
  vViewPosition = (modelViewMatrix * position).xyz;
  vUV = inUV.xy;
  vSelection = texelFetch(selectionArray, index).r;
  gl_Position = modelViewProjectionMatrix * position;
}
)";

const char kSkinFS[] = R"(
in vec3 vNormal;
in vec3 vViewPosition;
in vec2 vUV;
in vec3 vTangent;
in float vSelection;
uniform vec4 colorVP;
uniform int textureMask;
uniform int useNormalMap;
uniform int emissiveMask;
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
uniform vec4 lightAmbiant;
uniform vec4 lightDiffuse;
uniform vec4 lightSpecular;
uniform sampler2D colorMap;
uniform sampler2D normalMap;
uniform sampler2D emissiveMap;
uniform samplerBuffer blendshapeControllerInteractiveFaces;
out vec4 fragColor;
void main() {
#if defined(SELECTION)
  fragColor = vec4(mix(colorVP.rgb, vec3(1.0, 0.0, 0.0), vSelection), colorVP.a);
#elif defined(WIREFRAME)
  fragColor = vec4(colorVP.rgb * wireIntensity, colorVP.a * alphaCoef);
#else
  vec3 n = normalize(vNormal);
  if (useNormalMap != 0) {
    vec3 t = normalize(vTangent - n * dot(n, vTangent));
    vec3 b = cross(n, t);
    vec3 m = texture(normalMap, vUV).xyz * 2.0 - 1.0;
    n = normalize(mat3(t, b, n) * m);
  }
  vec4 diffuse = materialDiffuse;
  if (textureMask != 0) diffuse *= texture(colorMap, vUV);
  vec3 emissive = materialEmissive.rgb;
  if (emissiveMask != 0) emissive += texture(emissiveMap, vUV).rgb;
  vec3 color;
  if (isUnlit != 0) {
    color = diffuse.rgb;
  } else {
    vec3 l = vec3(0.0, 0.0, 1.0);
    vec3 v = normalize(-vViewPosition);
    float lambert = max(dot(n, l), 0.0);
    float specularTerm = pow(max(dot(reflect(-l, n), v), 0.0), max(materialShininess, 1.0));
    color = materialAmbient.rgb * lightAmbiant.rgb + diffuse.rgb * lightDiffuse.rgb * lambert +
            materialSpecular.rgb * lightSpecular.rgb * specularTerm + emissive;
  }
  if (isTinted != 0) color = mix(color, tintedColor.rgb, tintedColor.a);
  float zone = texelFetch(blendshapeControllerInteractiveFaces, gl_PrimitiveID).r;
  color = mix(color, vec3(1.0, 0.5, 0.0), zone * blendshapeInteractiveZoneAlpha);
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
    POM_SOURCE(kDefaultColorFS),                                      //
    POM_SOURCE(kSkinVS),         POM_SOURCE(kSkinFS),                 // GPU skinning programs
};

}  // namespace

const ShaderSourceProxy& shadersources::Get(ESource source) {
  return kSources[source];
}
