#pragma once

#include "app/preferences/PreferenceNode.h"
#include "scene/MirrorMatch.h"

#include <QString>

// The naming conventions of left and right (and up and down) objects: five comma-separated lists of
// "left|right" entries. Each text is a fragment of regular expression (a backslash makes the next
// character literal) and, without its backslashes, the text written into a mirrored name.
class CMirrorPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CMirrorPreferences)

 public:
  static CMemberStructAtom<QString> __SuffixList;
  static CMemberStructAtom<QString> __PrefixList;
  static CMemberStructAtom<QString> __PatternList;
  static CMemberStructAtom<QString> __PatternList2;
  static CMemberStructAtom<QString> __PrefixListUpDown;

  using Pairs = CMirrorMatch::Pairs;
  using ProcessFunction = void (*)(const QString& first, const QString& second, Pairs& expressions,
                                   Pairs& replacements);

  static const QString DefaultSuffixList;
  static const QString DefaultPrefixList;
  static const QString DefaultPatternList;
  static const QString DefaultPatternList2;
  static const QString DefaultPrefixListUpDown;

  CMirrorPreferences();
  ~CMirrorPreferences() override;

  // The rules of the five lists as they stand.
  CMirrorMatch BuildMirrorMatch() const;
  // The rules of the program's preferences, or of the default lists while no preferences exist.
  static CMirrorMatch CurrentMirrorMatch();
  // The rules of five lists: suffixes, prefixes and the two pattern lists give the left/right
  // pairs, in that order; the up/down list the up/down pairs.
  static CMirrorMatch BuildMirrorMatch(const QString& suffixList, const QString& prefixList,
                                       const QString& patternList, const QString& patternList2,
                                       const QString& upDownList);

  // One entry (first text, second text) as a suffix "^(.*)T()$", a prefix "^()T(.*)$" or a
  // pattern anywhere "^(.*)T(.*)$": appends the expression pair and the replacement pair
  // ("%1" + text without backslashes + "%2").
  static void ProcessSuffix(const QString& first, const QString& second, Pairs& expressions,
                            Pairs& replacements);
  static void ProcessPrefix(const QString& first, const QString& second, Pairs& expressions,
                            Pairs& replacements);
  static void ProcessPattern(const QString& first, const QString& second, Pairs& expressions,
                             Pairs& replacements);
  // Applies `process` to every entry of `list` in order; the first entry that is not exactly two
  // texts separated by "|" ends the list (earlier entries stay).
  static void ModularProcessPattern(const QString& list, Pairs& expressions, Pairs& replacements,
                                    ProcessFunction process);

  // Preferences saved before 20.3.6.1 get the five default lists back.
  void OnFileLoaded() override;

 private:
  QString _suffixList;
  QString _prefixList;
  QString _patternList;
  QString _patternList2;
  QString _prefixListUpDown;
};
