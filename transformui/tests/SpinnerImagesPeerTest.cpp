// The Spinner's pictures as the build lays them out, measured by ImageMagick's identify: every one
// of them but the slider dot covers the whole pad, so that each control, created at the window's
// origin with its picture's size halved, lines up with the window's background. The dot is drawn
// into its own square and is square. Fails, naming the Debian package,
// when identify is missing.

#include "app/services/AppTools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace {

TEST(SpinnerImagesPeer, EveryPadPictureHasThePadSize) {
  const QString identify = QStringLiteral("/usr/bin/identify");
  ASSERT_TRUE(QFileInfo(identify).isExecutable())
      << "ImageMagick's identify is missing (Debian package \"imagemagick\")";
  const QString window = apptools::GetResourcePath(QStringLiteral("Spin_Window.png"));
  ASSERT_TRUE(QFileInfo::exists(window)) << window.toStdString();
  const QDir folder = QFileInfo(window).dir();
  // The drawn pictures, without their larger variants for the bigger interface scales.
  QStringList names;
  for (const QString& name : folder.entryList({QStringLiteral("Spin*.png")}, QDir::Files, QDir::Name))
    if (!name.endsWith(QStringLiteral("_Scale15.png")) && !name.endsWith(QStringLiteral("_Scale2.png")))
      names << name;
  // The window, 16 quadrant, 15 standard-zone, 16 + 16 + 20 zone-set pictures, 25 of buttons and
  // sliders, and the three other backgrounds.
  ASSERT_GE(names.size(), 112);
  QStringList paths;
  for (const QString& name : names) paths << folder.filePath(name);
  QProcess process;
  process.start(identify, QStringList{QStringLiteral("-format"), QStringLiteral("%f %w %h\\n")} + paths);
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QStringList lines =
      QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), names.size());
  QString padSize;
  for (const QString& line : lines)
    if (line.startsWith(QStringLiteral("Spin_Window.png "))) padSize = line.section(QLatin1Char(' '), 1);
  ASSERT_FALSE(padSize.isEmpty());
  EXPECT_NE(padSize, QStringLiteral("0 0"));
  for (const QString& line : lines) {
    const QString size = line.section(QLatin1Char(' '), 1);
    if (line.startsWith(QStringLiteral("Spin_Slider_Dot.png "))) {
      EXPECT_EQ(size.section(QLatin1Char(' '), 0, 0), size.section(QLatin1Char(' '), 1, 1)) << "square";
      EXPECT_NE(size, padSize);
      continue;
    }
    EXPECT_EQ(size, padSize) << line.toStdString();
  }
  // The pictures the window loads by name are there.
  for (const char* name :
       {"SpinIK_4_Zone_Disabled.png", "SpinRF_4BIS_Zone_Act.png", "Spin_4_BlendshapesZone_Detect.png",
        "Spin_But_SETPOINTOFVIEW_Alt.png", "Spin_But_TWEENKEYS.png", "Spin_But_Help.png",
        "Spin_Slider_Dot.png", "Spin_Empty.png", "Spin_But_DISCREETE.png"})
    EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
}

}  // namespace
