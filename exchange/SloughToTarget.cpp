/*
 * Pairs source objects ("sloughs") with target objects by parsed name, class and place in the
 * hierarchy. Initialize fills the lists and runs MatchTargetWithSlough, which finds each side's
 * name prefix, asks GetMatch for a target per row and lets CheckHierarchyMatching look for
 * contradictions. _sloughArray and _targetArray run in parallel by row, and targets move between a
 * row and _stockArray. SetUserDefinedMapping only records a choice and adjusts the parsed names;
 * the rows follow at the next MatchTargetWithSlough. POAN_MatchTargetWithSlough is separate and
 * pairs its caller's lists by exact name.
 */
#include "exchange/SloughToTarget.h"

#include "exchange/RetargetHooks.h"
#include "objectmodel/DataObject.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

// Empty pieces are dropped, so "a__b" split at "_" gives "a" and "b".
void MapSplit(const QChar& separator, QStringList& list) {
  QStringList result;
  for (const QString& text : list)
    for (const QString& piece : text.split(separator, Qt::SkipEmptyParts, Qt::CaseSensitive))
      result.append(piece);
  list.swap(result);
}

// Sets a word free from the text around it: with "left", both "leftarm" and "armleft" become
// "left", "arm". The word is added once per text, ahead of the remaining pieces, so
// ParseNameCommon can recognise it as a token of its own.
void MapFindSubString(const QString& word, QStringList& list) {
  if (word.isEmpty()) return;
  QStringList result;
  for (const QString& text : list) {
    if (!text.contains(word, Qt::CaseInsensitive)) {
      result.append(text);
      continue;
    }
    result.append(word);
    for (const QString& piece : text.split(word, Qt::SkipEmptyParts, Qt::CaseInsensitive))
      result.append(piece);
  }
  list.swap(result);
}

// Removes every occurrence of the part, not just a leading one.
void StringExtract(const QString& part, QString& text) {
  if (part.isEmpty()) return;
  text.remove(part, Qt::CaseSensitive);
}

namespace {

QString NameOf(const CDataObject* object) {
  return object ? object->GetName().GetName() : QString();
}

// For rows × rows entries, entry i × rows + j: whether objects[i] is objects[j] or one of its
// ancestors (both present). One walk up from each row's object instead of one per pair.
std::vector<bool> AncestorTable(const std::vector<CDataObject*>& objects, size_t rows) {
  std::vector<bool> table(rows * rows, false);
  // One object may stand in several rows, so each object maps to a list of rows and all of them
  // are marked.
  std::unordered_map<const CDataObject*, std::vector<uint32_t>> rowsOf;
  for (size_t i = 0; i < rows; ++i)
    if (objects[i]) rowsOf[objects[i]].push_back(uint32_t(i));
  for (size_t j = 0; j < rows; ++j)
    for (const CDataObject* up = objects[j]; up; up = up->GetParent()) {
      const auto found = rowsOf.find(up);
      if (found == rowsOf.end()) continue;
      for (uint32_t i : found->second) table[i * rows + j] = true;
    }
  return table;
}

bool SameClass(const CDataObject* a, const CDataObject* b) {
  return a && b && a->DataObjectRegVirtual() == b->DataObjectRegVirtual();
}

// With no hook installed, no object counts as an IK controller.
bool IsIKController(const CDataObject* object) {
  const auto isIK = RetargetHooks().isIKController;
  return isIK && isIK(object);
}

// Closes a digit run: its value (0 when it does not convert) joins the numbers.
void CloseRun(QString& run, std::vector<int32_t>& numbers) {
  // An empty run adds nothing, so the callers can close after every letter without producing false
  // zeros.
  if (run.isEmpty()) return;
  bool ok = false;
  const int value = run.toInt(&ok, 10);
  numbers.push_back(ok ? value : 0);
  run.clear();
}

}  // namespace

// Null entries are dropped, so later code can rely on non-null sloughs; null in _targetArray means
// a row without a target. Earlier user choices are forgotten and the prefixes are worked out anew.
void CSloughToTargetMatching::Initialize(const std::vector<CDataObject*>& sloughs,
                                         const std::vector<CDataObject*>& stock) {
  _sloughArray.clear();
  for (CDataObject* object : sloughs)
    if (object) _sloughArray.push_back(object);
  _stockArray.clear();
  for (CDataObject* object : stock)
    if (object) _stockArray.push_back(object);
  _targetArray.clear();
  _conflictArray.clear();
  _userMapping.clear();
  _substringExtracted = false;
  MatchTargetWithSlough();
  CheckHierarchyMatching();
}

void CSloughToTargetMatching::ExtractSubstring(bool sloughSide) {
  std::vector<CDataObject*> list = sloughSide ? _sloughArray : _stockArray;
  // Targets already placed in rows have left the stock, so both lists are needed to see all target
  // names.
  if (!sloughSide) list.insert(list.end(), _targetArray.begin(), _targetArray.end());
  QString& result = sloughSide ? _sloughSubstring : _targetSubstring;
  if (list.empty()) return;
  const auto first = std::find_if(list.begin(), list.end(), [](CDataObject* o) { return o != nullptr; });
  if (first == list.end()) {
    result.clear();
    return;
  }
  // The candidate starts as the first object's name and is cut at the first differing character:
  // "Bip_Arm" and "Bip_Leg" leave "Bip_". IK controllers do not take part in the comparison, and
  // empty names are ignored.
  QString candidate = NameOf(*first);
  for (CDataObject* object : list) {
    if (!object || IsIKController(object)) continue;
    const QString name = NameOf(object);
    const int n = std::min(candidate.size(), name.size());
    if (n == 0) continue;
    for (int i = 0; i < n; ++i)
      if (candidate.at(i) != name.at(i)) {
        candidate.truncate(i);
        break;
      }
  }
  result = candidate;
}

// A cached record wins over a new parse. That is how the changes SetUserDefinedMapping makes to
// the records reach later matching.
const ParsedNameInfo& CSloughToTargetMatching::ParseNameSrc(const QString& name) {
  const auto it = _nameCache.find(name);
  if (it != _nameCache.end()) return it->second;
  QString stripped = name;
  StringExtract(_sloughSubstring, stripped);
  return ParseNameCommon(name, stripped);
}

const ParsedNameInfo& CSloughToTargetMatching::ParseNameTgt(const QString& name) {
  const auto it = _nameCache.find(name);
  if (it != _nameCache.end()) return it->second;
  QString stripped = name;
  StringExtract(_targetSubstring, stripped);
  return ParseNameCommon(name, stripped);
}

// Splits a name into base name, side and number. "Finger2_Left_03" gives the tokens "finger2",
// "left" and "03", hence the numbers 2 and 3: the last becomes the number, the earlier ones go
// back onto the name, and the result is "finger2", side 1, number 3.
const ParsedNameInfo& CSloughToTargetMatching::ParseNameCommon(const QString& key, const QString& stripped) {
  QStringList tokens{stripped.toLower()};
  MapSplit(QLatin1Char('_'), tokens);
  MapSplit(QLatin1Char(' '), tokens);
  MapSplit(QLatin1Char('-'), tokens);
  // Runs after the separators are split, so that "leftarm" also yields its side. A lone "l" or "r"
  // counts only when it is a whole token.
  MapFindSubString(QStringLiteral("left"), tokens);
  MapFindSubString(QStringLiteral("right"), tokens);

  ParsedNameInfo info;
  std::vector<int32_t> numbers;
  bool left = false, right = false;
  for (const QString& token : tokens) {
    if (token == QLatin1String("l") || token == QLatin1String("left")) {
      left = true;
      continue;
    }
    if (token == QLatin1String("r") || token == QLatin1String("right")) {
      right = true;
      continue;
    }
    QString run;
    for (const QChar c : token) {
      const ushort code = c.unicode();
      if (code >= '0' && code <= '9') {
        // Leading zeros collapse to one.
        if (code == '0' && !run.isEmpty() && run.toInt() == 0) continue;
        run.append(c);
      } else if (code >= 128 && c.category() == QChar::Number_DecimalDigit) {
        run.append(c);
      } else {
        CloseRun(run, numbers);
        info.name.append(c);
      }
    }
    CloseRun(run, numbers);
  }
  // 1 is left, 2 is right; 0 stands for neither, and also for a name that contains both.
  info.side = left == right ? 0 : (left ? 1 : 2);
  if (!numbers.empty()) {
    info.number = numbers.back();
    for (size_t i = 0; i + 1 < numbers.size(); ++i) info.name.append(QString::number(numbers[i]));
  }
  return _nameCache[key] = info;
}

// Leaves the target untouched when nothing fits, so the caller passes in null. A user choice comes
// before any name comparison, and a null choice means the row stays empty.
void CSloughToTargetMatching::GetMatch(CDataObject* slough, CDataObject*& target) {
  const auto user = _userMapping.find(slough);
  if (user != _userMapping.end()) {
    target = user->second;
    return;
  }
  const ParsedNameInfo source = ParseNameSrc(NameOf(slough));
  const auto alias = _nameAliases.find(source.name);
  const QString wanted = alias != _nameAliases.end() ? alias->second : source.name;
  // A target name that an alias gives to one source name is closed to the others. If "arm" is
  // aliased to "limb", a source whose own name is "limb" finds nothing here.
  for (const auto& [key, value] : _nameAliases)
    if (value == wanted && key != source.name) return;  // reserved for another source key
  const auto fits = [&](CDataObject* candidate) {
    if (!candidate || !SameClass(candidate, slough)) return false;
    const ParsedNameInfo& info = ParseNameTgt(NameOf(candidate));
    return info.name == wanted && info.side == source.side && info.number == source.number;
  };
  // Targets already in rows are tried before the stock, which lets a row keep its target on a
  // repeated pass. Those the user assigned are left out, so automatic matching cannot take them
  // away.
  for (CDataObject* candidate : _targetArray) {
    if (!fits(candidate)) continue;
    const bool chosen = std::any_of(_userMapping.begin(), _userMapping.end(),
                                    [candidate](const auto& entry) { return entry.second == candidate; });
    if (chosen) continue;
    target = candidate;
    return;
  }
  for (CDataObject* candidate : _stockArray)
    if (fits(candidate)) {
      target = candidate;
      return;
    }
}

// Can be run again after a user choice: rows are recomputed in place, and replaced targets return
// to the stock.
void CSloughToTargetMatching::MatchTargetWithSlough() {
  _targetArray.resize(_sloughArray.size(), nullptr);
  if (!_substringExtracted) {
    ExtractSubstring(true);
    ExtractSubstring(false);
    _substringExtracted = true;
  }
  if (!_sloughArray.empty()) {
    // All aliases are learned before any row is matched, so one choice carries over to related
    // rows. With "arm_l" set to "limb_l" and no prefix stripped, "arm" maps to "limb", and "arm_r"
    // then looks for "limb" on side 2.
    for (CDataObject* slough : _sloughArray) {
      const ParsedNameInfo source = ParseNameSrc(NameOf(slough));
      const auto user = _userMapping.find(slough);
      if (user != _userMapping.end() && user->second)
        _nameAliases[source.name] = ParseNameTgt(NameOf(user->second)).name;
    }
    for (size_t j = 0; j < _sloughArray.size(); ++j) {
      CDataObject* match = nullptr;
      GetMatch(_sloughArray[j], match);
      CDataObject* previous = _targetArray[j];
      // Returned to the stock so that later rows in this pass can still take it.
      if (previous && previous != match) _stockArray.push_back(previous);
      _targetArray[j] = match;
      if (!match) continue;
      const auto inStock = std::find(_stockArray.begin(), _stockArray.end(), match);
      if (inStock != _stockArray.end()) _stockArray.erase(inStock);
      // A target may stand in one row only, so the row matched last takes it. The losing row is
      // emptied without a return to the stock, since the target is still in use.
      for (size_t k = 0; k < _targetArray.size(); ++k)
        if (k != j && _targetArray[k] == match) _targetArray[k] = nullptr;
    }
  }
  CheckHierarchyMatching();
  // Automatic clean-up is for a first match only; once there are user entries, conflicts stay for
  // the user to see.
  if (!_userMapping.empty()) return;
  // Each pass empties the row with the most conflicts, the later one on a tie. Only rows with a
  // target enter conflicts, so every pass removes a target and the loop ends.
  while (!_conflictArray.empty()) {
    std::vector<unsigned> counts(_sloughArray.size(), 0);
    for (const auto& [first, second] : _conflictArray) {
      ++counts[first];
      ++counts[second];
    }
    size_t row = 0;
    for (size_t i = 0; i < counts.size(); ++i)
      if (counts[i] >= counts[row]) row = i;
    if (_targetArray[row]) _stockArray.push_back(_targetArray[row]);
    _targetArray[row] = nullptr;
    // The null entry keeps GetMatch from filling this row again on the next pass.
    _userMapping[_sloughArray[row]] = nullptr;
    CheckHierarchyMatching();
  }
}

// Two rows conflict when one source is above the other but their targets are not, or the reverse.
// With Hip above Knee matched to Shin and Pelvis, where Pelvis is above Shin, both (0,1) and (1,0)
// are recorded, so each row counts 2. Rows without a target are ignored.
void CSloughToTargetMatching::CheckHierarchyMatching() {
  if (!MustCheckHierarchy()) return;
  _conflictArray.clear();
  bool anyTarget = false;
  const size_t rows = std::min(_sloughArray.size(), _targetArray.size());
  const std::vector<bool> sources = AncestorTable(_sloughArray, rows);
  const std::vector<bool> targets = AncestorTable(_targetArray, rows);
  for (size_t i = 0; i < rows; ++i) {
    if (!_targetArray[i]) continue;
    anyTarget = true;
    for (size_t j = 0; j < rows; ++j) {
      if (j == i || !_targetArray[j]) continue;
      const bool sourceAbove = sources[i * rows + j];
      const bool targetAbove = targets[i * rows + j];
      if (sourceAbove != targetAbove) _conflictArray.emplace_back(uint32_t(i), uint32_t(j));
    }
  }
  // At least one target is required too, because an empty match has no conflicts either.
  EnableButtons(_conflictArray.empty() && anyTarget);
}

bool CSloughToTargetMatching::IsMatchAccepted(unsigned row) const {
  if (!MustCheckHierarchy()) return true;
  return std::none_of(_conflictArray.begin(), _conflictArray.end(),
                      [row](const auto& pair) { return pair.first == row || pair.second == row; });
}

// A null target records that the row is to stay empty. Rows and stock are not changed here.
void CSloughToTargetMatching::SetUserDefinedMapping(unsigned row, CDataObject* target) {
  if (row >= _sloughArray.size()) return;
  CDataObject* slough = _sloughArray[row];
  _userMapping[slough] = target;
  // A target belongs to one slough, so an earlier owner gets a null choice and stays empty instead
  // of being matched automatically.
  for (auto& [source, value] : _userMapping)
    if (source != slough && value == target) value = nullptr;
  if (!target) return;
  const ParsedNameInfo s = ParseNameSrc(NameOf(slough));
  const ParsedNameInfo t = ParseNameTgt(NameOf(target));
  // The family is every object sharing the base name of either partner. It is collected before any
  // record changes, because the comparison uses those same records; parsing here also ensures each
  // has a record to edit.
  std::vector<CDataObject*> family;
  for (CDataObject* source : _sloughArray)
    if (ParseNameSrc(NameOf(source)).name == s.name) family.push_back(source);
  for (CDataObject* candidate : _targetArray)
    if (candidate && ParseNameTgt(NameOf(candidate)).name == t.name) family.push_back(candidate);
  for (CDataObject* candidate : _stockArray)
    if (ParseNameTgt(NameOf(candidate)).name == t.name) family.push_back(candidate);
  // The old alias was learned for the base name as it stood; the next MatchTargetWithSlough learns
  // a new one from the user's choice.
  _nameAliases.erase(s.name);
  const bool sidesDiffer = s.side != t.side;
  // -1 marks a name without a number. Pairing "spine_1" with "chest" therefore folds numbers into
  // names: "spine_1" becomes "spine1" and "spine_2" becomes "spine2", both with number -1. The
  // alias to "chest" then covers "spine1" alone. Differing sides are folded in the same way.
  const bool numbersDiffer = (s.number == -1) != (t.number == -1);
  for (CDataObject* object : family) {
    ParsedNameInfo& record = _nameCache[NameOf(object)];
    if (sidesDiffer) {
      record.name.append(QString::number(record.side));
      record.side = 0;
    }
    if (numbersDiffer && record.number != -1) {
      record.name.append(QString::number(record.number));
      record.number = -1;
    }
  }
}

// Needs the same full name and the same class, with no parsing or aliases. Rows already filled are
// kept. Each match is removed from the targets, so with duplicate names the first source takes the
// first target and the next source the next one.
void CSloughToTargetMatching::POAN_MatchTargetWithSlough(std::vector<CDataObject*>& sloughs,
                                                         std::vector<CDataObject*>& matches,
                                                         std::vector<CDataObject*>& targets) {
  matches.resize(sloughs.size(), nullptr);
  for (size_t i = 0; i < sloughs.size(); ++i) {
    CDataObject* slough = sloughs[i];
    if (!slough || matches[i]) continue;
    for (auto it = targets.begin(); it != targets.end(); ++it) {
      if (*it && (*it)->GetName() == slough->GetName() && SameClass(*it, slough)) {
        matches[i] = *it;
        targets.erase(it);
        // The erase invalidates the iterator, so the search has to stop here.
        break;
      }
    }
  }
}
