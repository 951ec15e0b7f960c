// The zones of one Spinner set never overlap: a press on the pad reaches one zone only. The shapes
// that pick (the standard detect pictures, the fourth zone's main picture) and the drawn pictures
// of every set are compared pairwise with ImageMagick: the product of two opaque masks must count
// no pixel (`compare -metric AE` against black). Fails, naming the Debian package, when ImageMagick
// is missing.

#include "app/services/AppTools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace {

const QString kConvert = QStringLiteral("/usr/bin/convert");
const QString kCompare = QStringLiteral("/usr/bin/compare");

// Runs `program` with `arguments`; its standard error (where compare writes its metric), or a
// failure.
::testing::AssertionResult RunTool(const QString& program, const QStringList& arguments,
                                   QString* errors = nullptr, bool differenceIsFine = false) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000))
    return ::testing::AssertionFailure() << program.toStdString() << " hangs";
  const QString error = QString::fromUtf8(process.readAllStandardError());
  if (errors) *errors = error;
  // compare exits with 1 when the images differ, 2 on trouble.
  const int code = process.exitCode();
  if (code == 0 || (differenceIsFine && code == 1)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << program.toStdString() << " " << arguments.join(' ').toStdString() << ": " << error.toStdString();
}

class SpinnerZoneImagesPeer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(kConvert).isExecutable() && QFileInfo(kCompare).isExecutable())
        << "ImageMagick is missing (Debian package \"imagemagick\")";
    const QString window = apptools::GetResourcePath(QStringLiteral("Spin_Window.png"));
    ASSERT_TRUE(QFileInfo::exists(window)) << window.toStdString();
    _resources = QFileInfo(window).dir();
    ASSERT_TRUE(_folder.isValid());
    ASSERT_TRUE(
        RunTool(kConvert, {window, QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-fill"),
                           QStringLiteral("black"), QStringLiteral("-colorize"), QStringLiteral("100"),
                           _folder.filePath(QStringLiteral("black.png"))}));
  }

  // The part of picture `name` more opaque than `threshold` ("0": any alpha) as a white mask;
  // empty on failure.
  QString Mask(const QString& name, const QString& threshold) {
    const QString picture = _resources.filePath(name);
    EXPECT_TRUE(QFileInfo::exists(picture)) << name.toStdString();
    const QString mask = _folder.filePath(QStringLiteral("mask_") + name);
    if (!RunTool(kConvert, {picture, QStringLiteral("-alpha"), QStringLiteral("extract"),
                            QStringLiteral("-threshold"), threshold, mask}))
      return QString();
    return mask;
  }

  // The number of pixels opaque (beyond `threshold`) in both pictures, -1 on failure.
  long Overlap(const QString& a, const QString& b, const QString& threshold) {
    const QString maskA = Mask(a, threshold), maskB = Mask(b, threshold);
    if (maskA.isEmpty() || maskB.isEmpty()) return -1;
    const QString product = _folder.filePath(QStringLiteral("product.png"));
    if (!RunTool(kConvert, {maskA, maskB, QStringLiteral("-compose"), QStringLiteral("multiply"),
                            QStringLiteral("-composite"), product}))
      return -1;
    QString metric;
    if (!RunTool(kCompare,
                 {QStringLiteral("-metric"), QStringLiteral("AE"), product,
                  _folder.filePath(QStringLiteral("black.png")), QStringLiteral("null:")},
                 &metric, true))
      return -1;
    bool ok = false;
    const long pixels = metric.trimmed().section(QLatin1Char(' '), 0, 0).toLong(&ok);
    return ok ? pixels : -1;
  }

  // Every pair of `names` shares no pixel more opaque than `threshold`.
  void ExpectApart(const char* set, const QStringList& names, const QString& threshold) {
    SCOPED_TRACE(set);
    for (int i = 0; i < names.size(); ++i)
      for (int j = i + 1; j < names.size(); ++j)
        EXPECT_EQ(Overlap(names[i], names[j], threshold), 0)
            << names[i].toStdString() << " and " << names[j].toStdString();
  }

  QDir _resources;
  QTemporaryDir _folder;
};

TEST_F(SpinnerZoneImagesPeer, TheZonesOfASetNeverOverlap) {
  const QString anyAlpha = QStringLiteral("0");
  const QStringList detect{QStringLiteral("Spin_1_Zone_Detect.png"), QStringLiteral("Spin_2_Zone_Detect.png"),
                           QStringLiteral("Spin_3_Zone_Detect.png")};
  // What picks, at any alpha: the standard shapes for the three axes, the fourth zone through its
  // own picture.
  ExpectApart("standard pick", detect, anyAlpha);
  for (const char* prefix : {"SpinIK", "SpinScale", "SpinRF"})
    ExpectApart(prefix, detect + QStringList{QStringLiteral("%1_4_Zone.png").arg(QLatin1String(prefix))},
                anyAlpha);
  QStringList quadrants;
  for (int i = 1; i <= 4; ++i) quadrants << QStringLiteral("Spin_%1_BlendshapesZone_Detect.png").arg(i);
  ExpectApart("blendshape quadrants", quadrants, anyAlpha);
  // What is drawn: the pictures meet along their smoothed edges only, never where they are more
  // than half opaque.
  const QString half = QStringLiteral("50%");
  ExpectApart("standard pictures",
              {QStringLiteral("Spin_1_Zone.png"), QStringLiteral("Spin_2_Zone.png"),
               QStringLiteral("Spin_3_Zone.png")},
              half);
  for (const char* prefix : {"SpinIK", "SpinScale", "SpinRF"}) {
    QStringList pictures;
    for (int i = 1; i <= 4; ++i)
      pictures << QStringLiteral("%1_%2_Zone.png").arg(QLatin1String(prefix)).arg(i);
    ExpectApart(prefix, pictures, half);
  }
  // The check does find an overlap: a shape against itself.
  EXPECT_GT(Overlap(detect[0], detect[0], anyAlpha), 0);
}

}  // namespace
