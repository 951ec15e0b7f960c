// Lengths shown and typed in the scene's unit, checked against a table and against Python's own
// regular expressions for the accepted form.

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "scene/UnitAndGridPreferences.h"
#include "scene/Units.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the conversion of lengths between centimetres and text in a unit, both ways, and then the
// registration of a preferences node. One table of texts serves two tests: the first compares
// ScanLength's verdict and value with the table, the second compares its verdict with that of a
// Python expression. A new row is therefore also checked against Python.
constexpr int32_t Millimetre = 0, Centimetre = 1, Metre = 3, Inch = 4;

struct ScanCase {
  const char* text;
  int32_t unit;
  bool accepted;
  float centimetres;  // expected when accepted
};

// The unit argument decides the value, not the typed prefix: "cm 1.5" scanned in metres gives 150.
// Every part of the number is optional, so an empty text, "-" and "." are accepted as 0. Capitals,
// exponents, a unit after the number and a trailing newline are refused.
const ScanCase kScanCases[] = {
    {"m 1.5", Metre, true, 150.f},    {"1.5", Metre, true, 150.f},
    {"cm 1.5", Metre, true, 150.f},   {"1.5 m", Metre, false, 0.f},
    {"", Metre, true, 0.f},           {"-.5", Millimetre, true, -0.05f},
    {"i 1.000", Inch, true, 2.54f},   {"-", Centimetre, true, 0.f},
    {".", Centimetre, true, 0.f},     {"M 1", Metre, false, 0.f},
    {"1e3", Centimetre, false, 0.f},  {"1.5\n", Centimetre, false, 0.f},
    {"--1", Centimetre, false, 0.f},  {"1.2.3", Centimetre, false, 0.f},
    {"  12", Centimetre, true, 12.f},
};

TEST(Units, FormatsWithThePrefixAndThreeDecimals) {
  EXPECT_EQ(units::FormatLength(125.f, Metre), "m 1.250");
  EXPECT_EQ(units::FormatLength(125.f, Centimetre), "cm 125.000");
  EXPECT_EQ(units::FormatLength(2.54f, Inch), "i 1.000");
  EXPECT_EQ(units::FormatLength(-0.05f, Millimetre), "mm -0.500");
}

TEST(Units, ScansTheAcceptedFormsAndLeavesOthersUnchanged) {
  for (const ScanCase& c : kScanCases) {
    // No row expects 99, so a refused text that still wrote a value, even 0, would be noticed.
    float centimetres = 99.f;
    EXPECT_EQ(units::ScanLength(QString::fromLatin1(c.text), c.unit, centimetres), c.accepted) << c.text;
    if (c.accepted)
      EXPECT_NEAR(centimetres, c.centimetres, 1e-4f) << c.text;
    else
      EXPECT_EQ(centimetres, 99.f) << c.text;
  }
}

TEST(Units, ScanningAFormattedLengthGivesItBackToThreeDecimalsOfTheUnit) {
  for (int32_t unit = 0; unit < units::Count; ++unit) {
    for (float centimetres : {0.f, 1.f, -37.25f, 125.f, 1234.5f}) {
      float back = 0.f;
      ASSERT_TRUE(units::ScanLength(units::FormatLength(centimetres, unit), unit, back));
      // UnitFactor turns centimetres into the unit, so the error is measured where the rounding
      // took place. Three decimals lose at most 0.0005 of the unit: -37.25 cm is -0.3725 m, and
      // its text is off by half a thousandth. The added 1e-4 leaves room for float arithmetic.
      EXPECT_LE(std::fabs(back - centimetres) * units::UnitFactor(unit), 0.0005f + 1e-4f)
          << unit << " " << centimetres;
    }
  }
}

TEST(Units, OutOfRangeUnitsShowWithoutPrefixInCentimetres) {
  EXPECT_STREQ(units::UnitPrefix(7), "");
  EXPECT_EQ(units::UnitFactor(-1), 1.f);
}

// The accepted form agrees with Python's re.fullmatch over the same expression.
TEST(Units, AcceptedFormAgreesWithPython) {
  const QString python = QStringLiteral("/usr/bin/python3");
  ASSERT_TRUE(QFileInfo(python).isExecutable()) << "Debian's python3 is missing (Debian package \"python3\")";
  const char* script =
      "import re, sys\n"
      "for t in sys.argv[1:]:\n"
      "    print(1 if re.fullmatch(r'([a-z ]*)(-?[0-9]*\\.?[0-9]*)', t) else 0)\n";
  // After -c and the script, Python hands the remaining arguments to sys.argv[1:] without reading
  // them as options, so "-" and "--1" arrive as texts. No shell is involved, which keeps the empty
  // text and the newline intact.
  QStringList arguments{"-c", script};
  for (const ScanCase& c : kScanCases) arguments << QString::fromLatin1(c.text);
  QProcess process;
  process.start(python, arguments);
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  // Only the empty piece after the last newline is dropped, since the script prints 1 or 0 for
  // each text. Line i thus belongs to row i.
  const QStringList lines =
      QString::fromLatin1(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), static_cast<int>(std::size(kScanCases)));
  for (size_t i = 0; i < std::size(kScanCases); ++i) {
    float centimetres = 0.f;
    EXPECT_EQ(units::ScanLength(QString::fromLatin1(kScanCases[i].text), kScanCases[i].unit, centimetres),
              lines[static_cast<int>(i)] == "1")
        << kScanCases[i].text;
  }
}

// The unit and grid node only names the scene members its page edits.
TEST(Units, UnitAndGridNodeIsRegisteredUnderOrderKeyEleven) {
  CDataObjectContentRegManager::FinalizeAll();
  const auto& registrations = CPreferences::GetRegistrations();
  // Checked with ASSERT because at(11.0f) below throws when the key is absent.
  ASSERT_EQ(registrations.count(11.0f), 1u);
  EXPECT_EQ(registrations.at(11.0f)->GetDataObjectReg(), CUnitAndGridPreferences::ClassReg());
  const auto* node = CPreferences::Get()->GetPrefNode<CUnitAndGridPreferences>();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetLabel().GetId(), 434u);
  CPreferences::Release();
}

}  // namespace
