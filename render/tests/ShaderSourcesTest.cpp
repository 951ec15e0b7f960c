// The shader sources, checked by the reference GLSL compiler without a context.
#include "render/ShaderSourceProxy.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

namespace {

// Every stage passes the reference GLSL compiler with the lines the manager puts in front.
TEST(ShaderSources, EveryStagePassesGlslangValidator) {
  const QString validator = QStringLiteral("/usr/bin/glslangValidator");
  // A missing validator fails the test instead of skipping it.
  ASSERT_TRUE(QFileInfo(validator).isExecutable())
      << "glslangValidator is missing: install the Debian package glslang-tools";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  using namespace shadersources;
  struct Stage {
    ESource source;
    const char* suffix;
  };
  std::vector<Stage> stages;
  for (int s = 0; s < SourceCount; ++s) {
    const ESource source = static_cast<ESource>(s);
    // The validator takes the stage from the file suffix. Below LineToTriangleVS even values are
    // vertex stages and odd ones fragment stages; from there on each vertex or geometry source
    // must be named here, or it is compiled as a fragment stage.
    const char* suffix =
        source == LineToTriangleGS ? "geom"
        : (s % 2 == 0 && s < LineToTriangleVS) || source == LineToTriangleVS || source == GPUSkinningVS
            ? "vert"
            : "frag";
    stages.push_back({source, suffix});
  }
  int run = 0;
  for (const Stage& stage : stages) {
    const bool skinning = stage.source == GPUSkinningVS || stage.source == GPUSkinningFS;
    // The skinning stages are compiled three times: plain, with SELECTION and with WIREFRAME. The
    // others run once with an empty define.
    const QStringList defines =
        skinning ? QStringList{"", "#define SELECTION\n", "#define WIREFRAME\n"} : QStringList{QString()};
    for (const QString& define : defines) {
      const char* text = nullptr;
      int length = 0;
      Get(stage.source).GetInfo(text, length);
      // GLSL allows only white space and comments before #version, so the defines come after it.
      QByteArray content = "#version 330\n";
      if (skinning) content += "#define GPU_SKINNING\n" + define.toUtf8();
      content += QByteArray(text, length);
      // The run counter keeps the file names of one stage's variants apart.
      const QString path =
          dir.filePath(QStringLiteral("stage%1_%2.%3").arg(stage.source).arg(run++).arg(stage.suffix));
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(content);
      // Closing flushes the buffered text before the other process reads the file.
      file.close();
      QProcess process;
      process.start(validator, {path});
      ASSERT_TRUE(process.waitForFinished(60000));
      // A failed stage does not end the loop, so one run reports every stage that fails.
      EXPECT_EQ(process.exitCode(), 0) << path.toStdString() << "\n"
                                       << process.readAllStandardOutput().toStdString();
    }
  }
}

}  // namespace
