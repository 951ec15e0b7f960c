// The shader manager on llvmpipe: every program builds, samplers sit on their units, locations are
// cached, failures count as missing and reach the error log.
#include "render/gltests/RenderFixture.h"

#include "objectmodel/Atom.h"
#include "render/OpenGLRenderEngine.h"
#include "render/OpenGLShaderManager.h"
#include "render/ShaderSourceProxy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLFunctions_3_3_Core>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <set>
#include <string>

namespace {

// Adds nothing to the fixture and only gives the suite its own name; the GL context and `_engine`
// used below come from RenderFixture.
class ShaderManagerTest : public RenderFixture {};

// Walks the enum from 0 up to ProgramCount, with ProgramNames indexed by the same number to name a
// failing program. The error list is read after the loop, so a report added while any program was
// being fetched shows up there.
TEST_F(ShaderManagerTest, EveryProgramBuildsWithoutErrors) {
  CShaderManager* manager = CShaderManager::Get();
  for (int p = 0; p < CShaderManager::ProgramCount; ++p)
    EXPECT_NE(manager->GetProgram(static_cast<CShaderManager::EProgram>(p)), nullptr)
        << CShaderManager::ProgramNames[p];
  EXPECT_TRUE(CShaderManager::_sShadersCompilationErrors.isEmpty())
      << CShaderManager::_sShadersCompilationErrors.join("").toStdString();
  // Lookup by name and by enum must give the same pointer, and an unknown name gives null.
  EXPECT_EQ(manager->GetProgram(QStringLiteral("LineToTriangle")),
            manager->GetProgram(CShaderManager::LineToTriangle));
  EXPECT_EQ(manager->GetProgram(QStringLiteral("NoSuchProgram")), nullptr);
  // The two picks share one program, by either name.
  EXPECT_EQ(manager->GetProgram(CShaderManager::DrawPick),
            manager->GetProgram(CShaderManager::DrawAlphaPick));
  EXPECT_EQ(manager->GetProgram(QStringLiteral("DrawPick")),
            manager->GetProgram(CShaderManager::DrawAlphaPick));
  // The same manager comes back for the same context.
  EXPECT_EQ(CShaderManager::Get(), manager);
}

TEST_F(ShaderManagerTest, SamplersAreBoundToTheirUnits) {
  QOpenGLFunctions_3_3_Core* gl = GL();
  CShaderManager* manager = CShaderManager::Get();
  // Every sampler is used by some program; wherever a program has one, it reads its fixed unit.
  std::set<std::string> seen;
  for (int p = 0; p < CShaderManager::ProgramCount; ++p) {
    // The manager hands out the base type; the location lookups and the raw `_program` id are
    // reached through the GL type, hence the cast.
    auto* program = static_cast<COpenGLShaderManager::ProgramInfo*>(
        manager->GetProgram(static_cast<CShaderManager::EProgram>(p)));
    ASSERT_NE(program, nullptr);
    for (const auto& sampler : COpenGLShaderManager::SamplerUnits) {
      const int location = program->GetUniformLocation(CAtom(sampler.name));
      // -1 means this program has no such active uniform, either because it doesn't declare it or
      // because the linker dropped it, so there is no unit to check.
      if (location == -1) continue;
      seen.insert(sampler.name);
      // Starts at a value no unit has, so a query that writes nothing fails the comparison instead
      // of matching unit 0 by chance.
      GLint unit = -1;
      // Reads the value stored in the program object, so the program need not be the active one.
      gl->glGetUniformiv(program->_program, location, &unit);
      EXPECT_EQ(unit, sampler.unit) << CShaderManager::ProgramNames[p] << " " << sampler.name;
    }
  }
  // Keeps the loop from passing by skipping everything. `seen` is a set, so a sampler used by
  // several programs counts once; adding a sampler to the table, or removing the last use of one,
  // changes this number.
  EXPECT_EQ(seen.size(), 13u);
  auto* skin =
      static_cast<COpenGLShaderManager::ProgramInfo*>(manager->GetProgram(CShaderManager::GPUSkinning));
  EXPECT_NE(skin->GetUniformLocation(CAtom("normalMap")), -1);
  auto* color = static_cast<COpenGLShaderManager::ProgramInfo*>(
      manager->GetProgram(CShaderManager::DefaultShaderColor));
  EXPECT_EQ(color->GetUniformLocation(CAtom("colorMap")), -1);
}

// Counts real location queries through `_locationQueries`. The sums hold only if none of the four
// names was asked of this program before `before` was read.
TEST_F(ShaderManagerTest, LocationsAreAskedOnceAndMissingOnesCached) {
  auto* program = static_cast<COpenGLShaderManager::ProgramInfo*>(
      CShaderManager::Get()->GetProgram(CShaderManager::DrawAlpha));
  const int before = program->_locationQueries;
  EXPECT_EQ(program->GetUniformLocation(CAtom("noSuchUniform")), -1);
  EXPECT_EQ(program->GetUniformLocation(CAtom("noSuchUniform")), -1);
  // Two lookups of the missing name cost one query, so the -1 itself is cached.
  EXPECT_EQ(program->_locationQueries, before + 1);
  const int matrix = program->GetUniformLocation(CAtom("modelViewProjectionMatrix"));
  EXPECT_NE(matrix, -1);
  EXPECT_EQ(program->GetUniformLocation(CAtom("modelViewProjectionMatrix")), matrix);
  EXPECT_EQ(program->GetAttribLocation(CAtom("position")), 1);
  EXPECT_EQ(program->GetAttribLocation(CAtom("color")), 3);
  // One query for the missing name, one for the matrix (its second lookup comes from the cache),
  // and one for each attribute make four. Attributes and uniforms share the counter.
  EXPECT_EQ(program->_locationQueries, before + 4);

  // The engine asks the active program.
  program->Activate();
  // Activation records the program in the static `_currentProgram`. The engine's lookup takes only
  // a name, so it has to come between Activate and Deactivate.
  EXPECT_EQ(CShaderManager::_currentProgram, program);
  EXPECT_EQ(_engine->GetUniformLocation("modelViewProjectionMatrix"), matrix);
  program->Deactivate();
  EXPECT_EQ(CShaderManager::_currentProgram, nullptr);
}

TEST_F(ShaderManagerTest, AFailedProgramCountsAsMissingAndLogsItsErrors) {
  // The list is static and shared by the tests; emptying it first makes front() and the count of 2
  // below refer to this call alone.
  CShaderManager::_sShadersCompilationErrors.clear();
  const char* version = "#version 330\n";
  const char* vertex =
      "layout(location = 1) in vec3 position;\nvoid main() {\n  gl_Position = vec4(position, 1.0);\n}\n";
  const char* broken = "out vec4 c;\nvoid main() {\n  c = undefinedThing;\n}\n";
  const char* vs[2] = {version, vertex};
  const char* fs[2] = {version, broken};
  const int vl[2] = {int(std::strlen(version)), int(std::strlen(vertex))};
  const int fl[2] = {int(std::strlen(version)), int(std::strlen(broken))};
  // A non-null start value that is never dereferenced; the null check after the call then proves
  // that the failure wrote the result.
  CShaderProgram* program = reinterpret_cast<CShaderProgram*>(0x1);
  // Two strings each for the vertex and fragment stages; the 0 and the two nulls leave the stage
  // between them empty.
  COpenGLShaderManager::CompileProgram(2, vs, vl, 0, nullptr, nullptr, 2, fs, fl, program, "broken");
  EXPECT_EQ(program, nullptr);
  ASSERT_FALSE(CShaderManager::_sShadersCompilationErrors.isEmpty());
  const QString report = CShaderManager::_sShadersCompilationErrors.front();
  EXPECT_TRUE(report.startsWith("[error] compiling fragment shader...\n")) << report.toStdString();
  // The source comes back numbered (the version line is line 1), followed by Mesa's message.
  EXPECT_TRUE(report.contains("  0004    c = undefinedThing;\n")) << report.toStdString();
  EXPECT_TRUE(report.contains("undefinedThing")) << report.toStdString();
  EXPECT_TRUE(report.endsWith("\n\n\n\n\n"));
  // A link report follows for the program that cannot link.
  EXPECT_EQ(CShaderManager::_sShadersCompilationErrors.size(), 2);
  EXPECT_TRUE(CShaderManager::_sShadersCompilationErrors[1].contains("vertex shader...\n"));
  // Leaves the shared list empty, as EveryProgramBuildsWithoutErrors expects to find it.
  CShaderManager::_sShadersCompilationErrors.clear();
}

TEST_F(ShaderManagerTest, ErrorLogLandsInTheCrashesFolder) {
  // Each entry carries its own newline, and the file is expected to hold the entries joined with
  // nothing between them.
  CShaderManager::_sShadersCompilationErrors = QStringList{"first\n", "second\n"};
  QString path;
  CShaderManager::WriteShaderErrors(path);
  EXPECT_TRUE(path.endsWith("/Crashes/ShaderErrors.log")) << path.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("first\nsecond\n"));
  file.close();
  // A successful write empties the list, so the next write starts from nothing and truncates the
  // file instead of appending to it.
  EXPECT_TRUE(CShaderManager::_sShadersCompilationErrors.isEmpty());
  // Written again with an empty list, the file is emptied.
  CShaderManager::WriteShaderErrors(path);
  EXPECT_EQ(QFileInfo(path).size(), 0);

  // A file that cannot be opened keeps the errors.
  CShaderManager::_sShadersCompilationErrors = QStringList{"kept\n"};
  // The parent folders don't exist, so opening fails. The call returns false and leaves the list
  // alone, so the errors can still be written later.
  EXPECT_FALSE(CShaderManager::WriteShaderErrorsTo(QDir::tempPath() + "/no/such/folder/ShaderErrors.log"));
  EXPECT_EQ(CShaderManager::_sShadersCompilationErrors.size(), 1);
  CShaderManager::_sShadersCompilationErrors.clear();
}

TEST_F(ShaderManagerTest, ReleaseDestroysTheManager) {
  // Makes a program current first, so the null `_currentProgram` after Release shows a reset and
  // not just the starting state.
  CShaderManager::Get()->GetProgram(CShaderManager::DrawAlpha)->Activate();
  CShaderManager::Release(nullptr);
  EXPECT_TRUE(CShaderManager::_shaderManagerMap.empty());
  EXPECT_EQ(CShaderManager::_currentProgram, nullptr);
  CShaderManager::Release(nullptr);  // nothing left: nothing happens
  // Get builds a manager again after a release.
  EXPECT_NE(CShaderManager::Get(), nullptr);
}

}  // namespace
