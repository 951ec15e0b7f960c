/*
 * Turns the built-in GLSL sources into linked OpenGL programs and keeps each one with its cached
 * locations. Create walks a table of programs, assembles the strings of each stage and hands them
 * to CompileProgram, which compiles, links and uses the report helpers to decide whether the
 * result is usable. A good program lands in the manager's slot with its samplers already set; a
 * bad one is deleted and its reports join a shared list. Activate and Deactivate change both the
 * program GL uses and the current-program pointer in CShaderManager, so the two must move
 * together.
 */
#include "render/OpenGLShaderManager.h"

#include "objectmodel/Atom.h"
#include "render/GLFunctions.h"
#include "render/ShaderLog.h"
#include "render/ShaderSourceProxy.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstring>
#include <vector>

// Each sampler has a unit of its own, so textures for different samplers can stay bound side by
// side. Code that binds a texture must use the number given here, for instance unit 10 for
// normalMap.
const COpenGLShaderManager::SamplerUnit COpenGLShaderManager::SamplerUnits[13] = {
    {"colorMap", 0},
    {"selectionArray", 1},
    {"jointTransformationMatrixArray", 2},
    {"jointNormalTransformationMatrixArray", 3},
    {"influenceArray", 4},
    {"vertexIndexArray", 5},
    {"blendshapesVertexArray", 6},
    {"blendshapesNormalArray", 7},
    {"blendshapeControllerInteractiveFaces", 8},
    {"normalIndexArray", 9},
    {"normalMap", 10},
    {"emissiveMap", 11},
    {"pickTrianglePolygons", 12},
};

namespace {

constexpr unsigned kNone = ~0u;

// Reads back the source as GL holds it, which is all the strings given to glShaderSource joined
// together, so the text includes the version and define lines. The reported length counts the
// terminating null, which is why fromUtf8 needs no length.
QString ShaderSource(QOpenGLFunctions_3_3_Core* gl, GLuint shader) {
  GLint length = 0;
  gl->glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
  if (length <= 0) return QString();
  std::vector<char> text(static_cast<size_t>(length));
  gl->glGetShaderSource(shader, length, nullptr, text.data());
  return QString::fromUtf8(text.data());
}

QString ShaderLogText(QOpenGLFunctions_3_3_Core* gl, GLuint shader) {
  GLint length = 0;
  gl->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) return QString();
  std::vector<char> text(static_cast<size_t>(length));
  gl->glGetShaderInfoLog(shader, length, nullptr, text.data());
  return QString::fromUtf8(text.data());
}

QString ProgramLogText(QOpenGLFunctions_3_3_Core* gl, GLuint program) {
  GLint length = 0;
  gl->glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) return QString();
  std::vector<char> text(static_cast<size_t>(length));
  gl->glGetProgramInfoLog(program, length, nullptr, text.data());
  return QString::fromUtf8(text.data());
}

std::vector<GLuint> AttachedShaders(QOpenGLFunctions_3_3_Core* gl, GLuint program) {
  GLint count = 0;
  gl->glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
  std::vector<GLuint> shaders(static_cast<size_t>(count > 0 ? count : 0));
  if (count > 0) gl->glGetAttachedShaders(program, count, nullptr, shaders.data());
  return shaders;
}

GLint ShaderType(QOpenGLFunctions_3_3_Core* gl, GLuint shader) {
  GLint type = 0;
  gl->glGetShaderiv(shader, GL_SHADER_TYPE, &type);
  return type;
}

// Returns one block for each stage that failed to compile and an empty string when none did;
// CompileProgram takes empty as success. Program 0, which glCreateProgram returns on failure, has
// no stages to ask and gets its own text.
QString CompileReport(QOpenGLFunctions_3_3_Core* gl, GLuint program) {
  if (program == 0) return QStringLiteral("[error] no program...\n");
  QString report;
  for (GLuint shader : AttachedShaders(gl, program)) {
    GLint ok = GL_FALSE;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) continue;
    const GLint type = ShaderType(gl, shader);
    report += QStringLiteral("[error] compiling ");
    report += type == GL_FRAGMENT_SHADER ? QStringLiteral("fragment shader...\n")
              : type == GL_VERTEX_SHADER ? QStringLiteral("vertex shader...\n")
                                         : QStringLiteral("shader...\n");
    report += FormatShaderLog(ShaderLogText(gl, shader), ShaderSource(gl, shader));
    report += QStringLiteral("\n\n\n\n\n");
  }
  return report;
}

// A failed link has one log, owned by the program, so the same log is paired with the source of
// each attached stage: a vertex and fragment pair gives two blocks. A stage that did not compile
// also makes the link fail, so one broken shader adds a compile report and a link report.
QString LinkReport(QOpenGLFunctions_3_3_Core* gl, GLuint program) {
  GLint ok = GL_FALSE;
  gl->glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return QString();
  QString report;
  const QString log = ProgramLogText(gl, program);
  for (GLuint shader : AttachedShaders(gl, program)) {
    const GLint type = ShaderType(gl, shader);
    report += QStringLiteral("[error] compiling ");
    report += type == GL_FRAGMENT_SHADER   ? QStringLiteral("fragment shader...\n")
              : type == GL_GEOMETRY_SHADER ? QStringLiteral("geometry shader...\n")
              : type == GL_VERTEX_SHADER   ? QStringLiteral("vertex shader...\n")
                                           : QStringLiteral("shader...\n");
    report += FormatShaderLog(log, ShaderSource(gl, shader));
    report += QStringLiteral("\n\n\n\n\n");
  }
  return report;
}

}  // namespace

COpenGLShaderManager::ProgramInfo::~ProgramInfo() {
  Release();
}

void COpenGLShaderManager::ProgramInfo::Activate() {
  GLF()->glUseProgram(_program);
  CShaderManager::_currentProgram = this;
}

// Leaves no program in use, whichever was active before; an earlier program is not restored.
void COpenGLShaderManager::ProgramInfo::Deactivate() {
  CShaderManager::_currentProgram = nullptr;
  GLF()->glUseProgram(0);
}

// May run more than once: each name returns to kNone, so the destructor finds nothing to do after
// an explicit call. The shared pointer is cleared first so that it cannot outlive the program it
// refers to.
void COpenGLShaderManager::ProgramInfo::Release() {
  if (CShaderManager::_currentProgram == this) CShaderManager::_currentProgram = nullptr;
  // Without a current context the names go with the context itself.
  QOpenGLFunctions_3_3_Core* gl = GLF();
  for (unsigned* shader : {&_fragmentShader, &_geometryShader, &_vertexShader}) {
    if (*shader == kNone) continue;
    if (gl) {
      // GL only flags a shader for deletion while it is attached, so detaching first lets the
      // delete take effect at once.
      if (_program != kNone) gl->glDetachShader(_program, *shader);
      gl->glDeleteShader(*shader);
    }
    *shader = kNone;
  }
  if (_program != kNone) {
    if (gl) gl->glDeleteProgram(_program);
    _program = kNone;
  }
}

// Locations are fixed once a program is linked, so the first answer is kept under the atom's id.
// An answer of -1 is kept too: asking twice for a uniform the program lacks raises
// _locationQueries by 1, not 2.
int COpenGLShaderManager::ProgramInfo::GetUniformLocation(const CAtom& name) {
  auto found = _uniformLocations.find(name.GetId());
  if (found != _uniformLocations.end()) return found->second;
  ++_locationQueries;
  const int location = GLF()->glGetUniformLocation(_program, name.GetName().toUtf8().constData());
  _uniformLocations[name.GetId()] = location;
  return location;
}

// Has a map separate from the uniforms because the same atom can be looked up both ways with
// different answers; the query counter is shared.
int COpenGLShaderManager::ProgramInfo::GetAttribLocation(const CAtom& name) {
  auto found = _attribLocations.find(name.GetId());
  if (found != _attribLocations.end()) return found->second;
  ++_locationQueries;
  const int location = GLF()->glGetAttribLocation(_program, name.GetName().toUtf8().constData());
  _attribLocations[name.GetId()] = location;
  return location;
}

void COpenGLShaderManager::CompileProgram(int vertexCount, const char** vertexStrings,
                                          const int* vertexLengths, int geometryCount,
                                          const char** geometryStrings, const int* geometryLengths,
                                          int fragmentCount, const char** fragmentStrings,
                                          const int* fragmentLengths, CShaderProgram*& program,
                                          const QString&) {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  // Cleared before anything can fail, so each early return leaves null. A program already in the
  // slot is overwritten, not deleted.
  program = nullptr;
  if (!gl) return;
  auto* info = new ProgramInfo();
  auto compile = [gl](GLenum type, int count, const char** strings, const int* lengths) {
    const GLuint shader = gl->glCreateShader(type);
    gl->glShaderSource(shader, count, strings, lengths);
    gl->glCompileShader(shader);
    return shader;
  };
  if (vertexCount) info->_vertexShader = compile(GL_VERTEX_SHADER, vertexCount, vertexStrings, vertexLengths);
  if (geometryCount)
    info->_geometryShader = compile(GL_GEOMETRY_SHADER, geometryCount, geometryStrings, geometryLengths);
  if (fragmentCount)
    info->_fragmentShader = compile(GL_FRAGMENT_SHADER, fragmentCount, fragmentStrings, fragmentLengths);
  info->_program = gl->glCreateProgram();
  for (unsigned shader : {info->_vertexShader, info->_geometryShader, info->_fragmentShader})
    if (shader != kNone) gl->glAttachShader(info->_program, shader);
  gl->glLinkProgram(info->_program);

  // Both reports must be gathered before the object is deleted, because they read the logs and
  // sources of the shaders and program it owns.
  const QString compileReport = CompileReport(gl, info->_program);
  if (!compileReport.isEmpty()) _sShadersCompilationErrors << compileReport;
  const QString linkReport = LinkReport(gl, info->_program);
  if (!linkReport.isEmpty()) _sShadersCompilationErrors << linkReport;
  if (!compileReport.isEmpty() || !linkReport.isEmpty()) {
    // An unusable program counts as missing, so the caller sees the failure.
    delete info;
    return;
  }
  program = info;
  // A sampler's unit is stored in the program and survives switching to another, so setting it
  // once is enough. GL 3.3 sets uniforms only on the program in use, hence the Activate before
  // glUniform1i. Samplers the program does not use report -1 and are skipped. If one is found, no
  // program is active on return.
  for (const SamplerUnit& sampler : SamplerUnits) {
    const int location = info->GetUniformLocation(CAtom(sampler.name));
    if (location == -1) continue;
    info->Activate();
    gl->glUniform1i(location, sampler.unit);
    info->Deactivate();
  }
}

// Null means there are no GL functions to call. Otherwise a manager comes back even when some
// programs fail, so a caller has to check the single program as well.
COpenGLShaderManager* COpenGLShaderManager::Create(COpenGLRenderEngine*) {
  if (!GLF()) return nullptr;
  auto* manager = new COpenGLShaderManager();
  using namespace shadersources;
  static const char kVersion[] = "#version 330\n";
  struct Plan {
    EProgram program;
    ESource vertex;
    int geometry;  // ESource, or -1
    ESource fragment;
    const char* define;  // fourth string of the mesh programs, or null
  };
  // The three GPUSkinning entries share the same two sources and differ only in their define
  // string, so an edit to either source affects all three.
  const Plan plans[] = {
      {DrawAlpha, DrawAlphaVS, -1, DrawAlphaFS, nullptr},
      {DrawAlphaPick, DrawAlphaPickVS, -1, DrawAlphaPickFS, nullptr},
      {DrawAlphaColorOnUV, DrawAlphaColorOnUVVS, -1, DrawAlphaColorOnUVFS, nullptr},
      {DitherGradient, DitherGradientVS, -1, DitherGradientFS, nullptr},
      {ColorPickerGradient, ColorPickerGradientVS, -1, ColorPickerGradientFS, nullptr},
      {DefaultShaderColor, DefaultShaderColorVS, -1, DefaultShaderColorFS, nullptr},
      {DefaultShaderUV, DefaultShaderUVVS, -1, DefaultShaderUVFS, nullptr},
      {MRS, MRSVS, -1, MRSFS, nullptr},
      {MRSAureole, MRSAureoleVS, -1, MRSAureoleFS, nullptr},
      {LineToTriangle, LineToTriangleVS, LineToTriangleGS, LineToTriangleFS, nullptr},
      {GPUSkinning, GPUSkinningVS, -1, GPUSkinningFS, ""},
      {GPUSkinningSelection, GPUSkinningVS, -1, GPUSkinningFS, "#define SELECTION\n"},
      {GPUSkinningWireframe, GPUSkinningVS, -1, GPUSkinningFS, "#define WIREFRAME\n"},
  };
  for (const Plan& plan : plans) {
    // The count starts at 0 and CompileProgram skips such a stage, so a plan with geometry -1
    // simply leaves stages[1] unfilled.
    struct Stage {
      const char* strings[5];
      int lengths[5];
      int count = 0;
    } stages[3];
    auto fill = [&plan](Stage& stage, ESource source) {
      const char* text = nullptr;
      int length = 0;
      shadersources::Get(source).GetInfo(text, length);
      // The pointer is tested, not the text: a non-null define selects five strings, null selects
      // two. In both forms the version string comes first, since GLSL lets only comments and white
      // space precede #version, and the source comes last so that the defines apply to it.
      if (plan.define) {
        const char* parts[5] = {kVersion, "#define GPU_SKINNING\n", "", plan.define, text};
        for (int i = 0; i < 5; ++i) {
          stage.strings[i] = parts[i];
          stage.lengths[i] = i == 4 ? length : static_cast<int>(std::strlen(parts[i]));
        }
        stage.count = 5;
      } else {
        stage.strings[0] = kVersion;
        // The sizeof of the array counts the terminating null: 14 bytes here, so a length of 13 is
        // passed.
        stage.lengths[0] = static_cast<int>(sizeof(kVersion) - 1);
        stage.strings[1] = text;
        stage.lengths[1] = length;
        stage.count = 2;
      }
    };
    fill(stages[0], plan.vertex);
    if (plan.geometry >= 0) fill(stages[1], static_cast<ESource>(plan.geometry));
    fill(stages[2], plan.fragment);
    CompileProgram(stages[0].count, stages[0].strings, stages[0].lengths, stages[1].count, stages[1].strings,
                   stages[1].lengths, stages[2].count, stages[2].strings, stages[2].lengths,
                   manager->_programs[plan.program], QLatin1String(ProgramNames[plan.program]));
  }
  return manager;
}
