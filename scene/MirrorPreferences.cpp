/*
 * Turns five comma-separated lists of naming rules into the expression and replacement pairs a
 * CMirrorMatch is made from. CurrentMirrorMatch picks the stored node or the defaults,
 * BuildMirrorMatch passes the lists one after another to ModularProcessPattern, and that hands
 * their entries to one of three functions that differ only in the template given to Process. Pairs
 * are only appended, so the order of the calls sets the priority of the rules and the indexes that
 * tie expressions to replacements.
 */
#include "scene/MirrorPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"

#include <QStringList>

POM_DATA_OBJECT_CLASS(CMirrorPreferences, CPreferenceNode, "MirrorPreferences", 0, "");
POM_MEMBER(CMirrorPreferences, SuffixList, _suffixList, 0);
POM_MEMBER(CMirrorPreferences, PrefixList, _prefixList, 0);
POM_MEMBER(CMirrorPreferences, PatternList, _patternList, 0);
POM_MEMBER(CMirrorPreferences, PatternList2, _patternList2, 0);
POM_MEMBER(CMirrorPreferences, PrefixListUpDown, _prefixListUpDown, 0);
POM_PREFERENCE_NODE(CMirrorPreferences, 4.3f);

// Comma and bar are separators, so a text can hold neither. The dot is escaped because it would
// otherwise match any character.
const QString CMirrorPreferences::DefaultSuffixList = QStringLiteral(R"(_L|_R,_l|_r,\.L|\.R,\.l|\.r)");
const QString CMirrorPreferences::DefaultPrefixList = QStringLiteral(R"(L_|R_,l_|r_,L\.|R\.,l\.|r\.)");
const QString CMirrorPreferences::DefaultPatternList = QStringLiteral("Left|Right,left|right");
const QString CMirrorPreferences::DefaultPatternList2 =
    QStringLiteral(R"(_L_|_R_,_l_|_r_,\.L\.|\.R\.,\.l\.|\.r\.,_L\.|_R\.,_l\.|_r\.,\.L_|\.R_,\.l_|\.r_)");
const QString CMirrorPreferences::DefaultPrefixListUpDown = QStringLiteral("U_|D_,u_|d_");

namespace {

constexpr int kMirrorPreferencesText = 420;  // "Mirror preferences"

void Process(const QString& pattern, const QString& first, const QString& second,
             CMirrorPreferences::Pairs& expressions, CMirrorPreferences::Pairs& replacements) {
  // The texts go in unescaped, so a capture group of their own would shift the number of group 2.
  // With the suffix template, \.L becomes ^(.*)\.L()$ and its replacement %1.L%2.
  expressions.emplace_back(pattern.arg(first), pattern.arg(second));
  QString firstText = first;
  QString secondText = second;
  firstText.remove(QLatin1Char('\\'));
  secondText.remove(QLatin1Char('\\'));
  replacements.emplace_back(QStringLiteral("%1") + firstText + QStringLiteral("%2"),
                            QStringLiteral("%1") + secondText + QStringLiteral("%2"));
}

}  // namespace

CMirrorPreferences::CMirrorPreferences()
    : CPreferenceNode(CLocalString(kMirrorPreferencesText)),
      _suffixList(DefaultSuffixList),
      _prefixList(DefaultPrefixList),
      _patternList(DefaultPatternList),
      _patternList2(DefaultPatternList2),
      _prefixListUpDown(DefaultPrefixListUpDown) {}

CMirrorPreferences::~CMirrorPreferences() = default;

void CMirrorPreferences::ProcessSuffix(const QString& first, const QString& second, Pairs& expressions,
                                       Pairs& replacements) {
  // The empty group keeps the numbering the same for all templates: Arm_L gives Arm as group 1 and
  // nothing as group 2.
  Process(QStringLiteral("^(.*)%1()$"), first, second, expressions, replacements);
}

void CMirrorPreferences::ProcessPrefix(const QString& first, const QString& second, Pairs& expressions,
                                       Pairs& replacements) {
  Process(QStringLiteral("^()%1(.*)$"), first, second, expressions, replacements);
}

void CMirrorPreferences::ProcessPattern(const QString& first, const QString& second, Pairs& expressions,
                                        Pairs& replacements) {
  // The first group is greedy, so the last occurrence counts: LeftArmLeft splits into LeftArm and
  // nothing, and mirrors to LeftArmRight.
  Process(QStringLiteral("^(.*)%1(.*)$"), first, second, expressions, replacements);
}

void CMirrorPreferences::ModularProcessPattern(const QString& list, Pairs& expressions, Pairs& replacements,
                                               ProcessFunction process) {
  // An empty list still yields one empty entry, which splits into one text instead of two, so the
  // list adds no rule.
  for (const QString& entry : list.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive)) {
    const QStringList texts = entry.split(QLatin1Char('|'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (texts.size() != 2) return;
    process(texts[0], texts[1], expressions, replacements);
  }
}

CMirrorMatch CMirrorPreferences::BuildMirrorMatch(const QString& suffixList, const QString& prefixList,
                                                  const QString& patternList, const QString& patternList2,
                                                  const QString& upDownList) {
  // The up/down list must come last so that replacement i belongs to left/right pair i. The
  // default lists give 4 + 4 + 2 + 8 = 18 left/right pairs, at 0 to 17, and the two up/down
  // replacements follow at 18 and 19.
  Pairs leftRight, upDown, replacements;
  ModularProcessPattern(suffixList, leftRight, replacements, &ProcessSuffix);
  ModularProcessPattern(prefixList, leftRight, replacements, &ProcessPrefix);
  ModularProcessPattern(patternList, leftRight, replacements, &ProcessPattern);
  ModularProcessPattern(patternList2, leftRight, replacements, &ProcessPattern);
  ModularProcessPattern(upDownList, upDown, replacements, &ProcessPattern);
  return CMirrorMatch(std::move(leftRight), std::move(upDown), std::move(replacements));
}

CMirrorMatch CMirrorPreferences::BuildMirrorMatch() const {
  return BuildMirrorMatch(_suffixList, _prefixList, _patternList, _patternList2, _prefixListUpDown);
}

CMirrorMatch CMirrorPreferences::CurrentMirrorMatch() {
  CPreferences* preferences = CPreferences::GetOrNot();
  // The preferences or this node in them may be absent; the fallback then gives the same rules as
  // a newly constructed node.
  const CMirrorPreferences* mirror = preferences ? preferences->GetPrefNode<CMirrorPreferences>() : nullptr;
  return mirror ? mirror->BuildMirrorMatch()
                : BuildMirrorMatch(DefaultSuffixList, DefaultPrefixList, DefaultPatternList,
                                   DefaultPatternList2, DefaultPrefixListUpDown);
}

void CMirrorPreferences::OnFileLoaded() {
  CPreferenceNode::OnFileLoaded();
  const CFileObject* document = GetFileRoot();
  // Without a file root the lists stay as they are; in an older document all five are overwritten,
  // whatever it had stored.
  if (!document || !document->VersionNumberIsStrictlyPreviousTo(20, 3, 6, 1)) return;
  SetMemberValue(this, __SuffixList, DefaultSuffixList);
  SetMemberValue(this, __PrefixList, DefaultPrefixList);
  SetMemberValue(this, __PatternList, DefaultPatternList);
  SetMemberValue(this, __PatternList2, DefaultPatternList2);
  SetMemberValue(this, __PrefixListUpDown, DefaultPrefixListUpDown);
}
