#pragma once
// Renaming many objects at once: search and replace in each name, then a prefix, a running number
// shaped by a pattern and a suffix. The command of the rename window (ui/dialogs/RenameDialog.h,
// whose members are defined beside it).

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <QString>

#include <vector>

class CDataObject;

namespace multirename {

// A number pattern cut at its first run of decimal digits (any Unicode decimal digit): the text
// before it, the run's length in characters (0 without digits) and everything after it.
struct NumberPattern {
  QString lead;
  int digits = 0;
  QString tail;
};

// Whether code point `c` is a decimal digit (Unicode category Nd).
bool IsDecimalDigit(uint c);
NumberPattern SplitPattern(const QString& pattern);
// lead + `counter` in base 10 padded with '0' to at least `digits` characters + tail.
QString NumberText(const NumberPattern& pattern, unsigned counter);
// The base of a new name: every occurrence of `search` (case-sensitive) replaced when the name holds
// it; with an empty search, `replace` in place of the whole name unless it is empty too.
QString ReplacedBase(const QString& name, const QString& search, const QString& replace);

}  // namespace multirename

// Renames objects. Parameters: the objects (`std::vector<CDataObject*>*`, logged as object paths),
// then the search, replace, prefix, suffix and number-pattern texts (`QString`). The objects are
// taken in the order of the first object's scene hierarchy (others dropped, each once); each gets
// prefix + base + number text + suffix, made unique among its siblings. A replayed line naming an
// object that no longer exists, and a new name that would be empty or hold "/" or a control
// character, change nothing and say so in the log.
class CActionMultiRename : public CUserAction {
  POM_USER_ACTION(CActionMultiRename)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // The new names of `objects` (already in order), before they are made unique. False, naming the
  // refused name in `refused`, when one would be empty or hold "/" or a control character.
  static bool NewNames(const std::vector<CDataObject*>& objects, const QString& search,
                       const QString& replace, const QString& prefix, const QString& suffix,
                       const QString& pattern, std::vector<QString>& names, QString& refused);
};
