/*
 * Checks the table of user-visible texts that CLocalString reads by numeric identifier. The tests
 * turn an identifier into a QString through Text() and compare the result with literals, with a
 * list of identifiers known to be empty, or with the size of the table. Together they pin the
 * empty entries, the total number of filled ones, a sample of exact wordings and the result past
 * the end. The last test goes through CLocalStringManager instead and shows that registering
 * another language leaves lookups in English.
 */
#include "app/text/LocalString.h"
#include "app/text/LocalStringManager.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

QString Text(uint32_t id) {
  // CLocalString converts implicitly to QString, so the return statement is where the identifier
  // becomes its text.
  return CLocalString(id);
}

// Identifiers whose text is empty, as ranges [first, last].
const std::pair<uint32_t, uint32_t> kEmptyRanges[] = {
    {0, 0},       {17, 18},     {32, 34},    {39, 39},     {43, 43},     {52, 52},     {57, 57},
    {67, 68},     {86, 86},     {99, 99},    {136, 137},   {161, 162},   {169, 170},   {181, 185},
    {204, 204},   {229, 230},   {237, 237},  {256, 258},   {262, 262},   {267, 267},   {270, 270},
    {283, 283},   {286, 286},   {289, 290},  {292, 292},   {294, 294},   {296, 301},   {303, 303},
    {309, 309},   {313, 313},   {315, 316},  {352, 352},   {361, 361},   {363, 363},   {372, 372},
    {376, 376},   {380, 380},   {400, 401},  {410, 410},   {412, 412},   {421, 422},   {437, 438},
    {440, 440},   {444, 444},   {447, 448},  {453, 457},   {459, 459},   {461, 461},   {463, 464},
    {473, 477},   {479, 479},   {491, 491},  {496, 501},   {507, 507},   {512, 512},   {544, 544},
    {557, 557},   {561, 562},   {608, 608},  {614, 614},   {617, 617},   {620, 620},   {634, 634},
    {643, 645},   {648, 653},   {656, 656},  {677, 678},   {698, 701},   {723, 723},   {726, 726},
    {743, 743},   {759, 763},   {781, 795},  {797, 797},   {805, 815},   {819, 819},   {822, 822},
    {829, 829},   {848, 848},   {895, 898},  {1020, 1020}, {1041, 1041}, {1045, 1045}, {1054, 1054},
    {1056, 1056}, {1232, 1232}, {1508, 1510}};

TEST(LocalStringTest, EmptyIdentifiersGiveEmptyText) {
  // Both ends belong to a range, so {43, 43} covers one identifier and {181, 185} covers five.
  for (const auto& [first, last] : kEmptyRanges)
    for (uint32_t id = first; id <= last; ++id) EXPECT_TRUE(Text(id).isEmpty()) << "identifier " << id;
  // Without an argument the identifier is 0, which the first range lists as empty.
  EXPECT_TRUE(CLocalString().GetId() == 0 && QString(CLocalString()).isEmpty());
}

TEST(LocalStringTest, EveryIdentifierResolvesAndNoTextIsLost) {
  // 1511 identifiers: 171 listed as empty, 83 left empty, and 374 written as an empty text.
  int nonEmpty = 0;
  for (uint32_t id = 0; id < CLocalStringManager::TextCount; ++id)
    if (!Text(id).isEmpty()) ++nonEmpty;
  // The sum comes to 1256 filled texts. Identifier 374 is subtracted on its own because it falls
  // between the ranges {372, 372} and {376, 376}. Filling an empty entry or emptying a filled one
  // changes the count.
  EXPECT_EQ(nonEmpty, 1511 - 171 - 83 - 1);
  EXPECT_EQ(CLocalStringManager::TextCount, 1511u);
}

TEST(LocalStringTest, TextsAreExact) {
  struct Case {
    uint32_t id;
    const char* text;
  };
  // The comparison is verbatim, including spelling, inner line breaks, the leading blank of 593
  // and the trailing blank of 703. A wording changed in the table has to change here as well.
  const Case cases[] = {
      {1, "Camera_01"},
      {5, "Cancel"},
      {163, "Cancel"},  // same text, separate entry
      {7, "OK"},
      {364, "Please open one file at once."},
      {938, "pomelia launched successfully on %1."},
      {287, "Your scene frame rate (%1 FPS) and your file frame rate (%2 FPS) are different."},
      {451, "You are about to reload \"%1\"."},
      {593, " Add/Remove Mode: Paint to add weight (Remove weight with RMB)"},
      {703, "Apply playback speed to animation: Change keyframes timings and set player speed to 1 "},
      {943,
       "Shortcuts / Key %1 has been mapped to action '%2 (%3)' but was previously mapped to action '%4 (%5)' "
       "which is hence left without shortcut."},
      {946, "Shortcuts / Action '%1' is now mapped to key '%2."},
      {1019,
       "Foremost you need to set some joints as available spaces in Rigging mode.\n         Please turn on "
       "the "
       "space switch icons displayed into the Picker\n                      (in Bind Pose) beside the "
       "concerned "
       "joints."},
      {1459, " (Press %1)"},
      {1494, "New_%1"},
      {1507, "This action leads to a hierachical/space loop, which is not allowed"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.id), QString::fromUtf8(c.text)) << "identifier " << c.id;
}

TEST(LocalStringTest, TextsAroundTheMakersAddressKeepTheirLineBreaks) {
  const QString crash = Text(16);
  // Just the beginning and the end are compared, so what stands between them can change without
  // touching this test.
  EXPECT_TRUE(
      crash.startsWith("Pomelia has crashed. We truly apologize for any inconvenience.\nPlease help us "
                       "fix this problem by contacting us at "));
  EXPECT_TRUE(
      crash.endsWith(" or\nby using our Forum/Bug Report service (available in Pomelia's Help menu)."));

  const QString shaders = Text(1028);
  EXPECT_TRUE(shaders.startsWith("Please send the following file to "));
  EXPECT_TRUE(shaders.endsWith(":\n%1\n(Shaders compilation failed)\n\n"));
  // arg() fills the %1 marker, and finding the path exactly once shows that the text holds that
  // marker a single time.
  EXPECT_EQ(shaders.arg("/tmp/log.txt").count("/tmp/log.txt"), 1);
}

TEST(LocalStringTest, PlaceholdersFillInOrder) {
  // Each arg() call replaces the lowest-numbered marker left, so 24 goes to %1 and 30 then goes to
  // %2.
  EXPECT_EQ(Text(287).arg(24).arg(30),
            "Your scene frame rate (24 FPS) and your file frame rate (30 FPS) are different.");
  EXPECT_EQ(Text(1494).arg(3), "New_3");
}

TEST(LocalStringTest, IdentifiersBeyondTheTableGiveEmptyText) {
  // 1511 equals TextCount and is thus the first identifier outside the table; 0xFFFFFFFF is the
  // largest a uint32_t can hold.
  for (uint32_t id : {1511u, 1512u, 100000u, 0xFFFFFFFFu}) EXPECT_TRUE(Text(id).isEmpty()) << id;
}

TEST(LocalStringTest, LookupsAlwaysReadEnglish) {
  CLocalStringManager* manager = CLocalStringManager::Get();
  std::vector<QString> other(CLocalStringManager::TextCount, QStringLiteral("autre"));
  const CAtom testLanguage("LocalStringTestLanguage");
  // The third argument is the number that EnumLanguages later reports beside the atom.
  manager->RegisterLanguage(testLanguage, other.data(), 3);
  // Registering again replaces the number and the texts rather than adding an entry.
  std::fill(other.begin(), other.end(), QStringLiteral("andere"));
  manager->RegisterLanguage(testLanguage, other.data(), 4);

  EXPECT_EQ(Text(364), "Please open one file at once.");
  // Entry 0 is empty in English but filled in the registered array, so a lookup that used the
  // other language would show here.
  EXPECT_TRUE(Text(0).isEmpty());

  std::vector<std::pair<CAtom, unsigned int>> languages;
  manager->EnumLanguages(languages);
  EXPECT_EQ(std::count(languages.begin(), languages.end(), std::make_pair(CAtom("English"), 7u)), 1);
  // The number is 4, from the second registration, and no longer 3.
  EXPECT_EQ(std::count(languages.begin(), languages.end(), std::make_pair(testLanguage, 4u)), 1);
  EXPECT_EQ(std::count_if(languages.begin(), languages.end(),
                          [&](const auto& l) { return l.first == testLanguage; }),
            1);
  // Pairs compare by atom first and by number second.
  EXPECT_TRUE(std::is_sorted(languages.begin(), languages.end()));  // atom order
  EXPECT_EQ(CLocalStringManager::_english, CAtom("English"));
}

}  // namespace
