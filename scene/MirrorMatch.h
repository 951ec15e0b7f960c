#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class CRegex;

// Left/right and up/down naming rules: anchored regular expressions over whole names, each with
// capture group 1 before and group 2 after the side's text, and the texts that replace the side's
// text in a mirrored name. Built from the mirror preferences for one command; the expressions are
// compiled once, when the match is built. Matching is case-sensitive and must cover the whole name.
class CMirrorMatch {
 public:
  using Pairs = std::vector<std::pair<QString, QString>>;

  CMirrorMatch();
  // `leftRight` and `upDown`: (left or up expression, right or down expression) in rule order;
  // `replacements`: ("%1" + left text + "%2", "%1" + right text + "%2") per left/right pair, at the
  // same index, then one pair per up/down entry.
  CMirrorMatch(Pairs leftRight, Pairs upDown, Pairs replacements);
  ~CMirrorMatch();
  CMirrorMatch(const CMirrorMatch&);
  CMirrorMatch& operator=(const CMirrorMatch&);

  bool IsLeft(const QString& name) const;
  bool IsRight(const QString& name) const;
  bool IsUp(const QString& name) const;
  bool IsDown(const QString& name) const;

  // Turns a left name into its right name (side 1) or a right name into its left name (side 2),
  // trying every left expression in rule order before any right one; false, side 0 and the name
  // unchanged when no rule matches. The new name is the text before the matched side text, the
  // other side's text and the text after it, taken literally. `side` may be null.
  bool GetSymmetricalName(QString& name, unsigned char* side) const;

  const Pairs& GetLeftRightPairs() const { return _leftRight; }
  const Pairs& GetUpDownPairs() const { return _upDown; }
  const Pairs& GetReplacements() const { return _replacements; }

 private:
  struct Compiled;
  Pairs _leftRight;
  Pairs _upDown;
  Pairs _replacements;
  std::shared_ptr<const Compiled> _compiled;
};
