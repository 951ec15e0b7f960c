// Unique sibling names of CDataObject.

#include "objectmodel/DataObject.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

bool IsAsciiDigit(QChar c) {
  return c.unicode() >= '0' && c.unicode() <= '9';
}

// Numbers beyond this take no part in the counter (the final collision check still keeps the
// result unique).
constexpr uint64_t MaxCounter = 999999999999999999ull;

// True when `name` is `base`, "_" and one or more ASCII digits, taken literally (a base holding
// characters that mean something in regular expressions, such as "." or "(", matches only itself).
// `number` receives the digits' value, saturated at MaxCounter + 1.
bool MatchesNumberedName(const QString& name, const QString& base, uint64_t& number) {
  const int baseLength = base.size();
  if (name.size() < baseLength + 2 || name.at(baseLength) != QLatin1Char('_')) return false;
  if (!name.startsWith(base, Qt::CaseSensitive)) return false;
  number = 0;
  for (int i = baseLength + 1; i < name.size(); ++i) {
    const QChar c = name.at(i);
    if (!IsAsciiDigit(c)) return false;
    number = std::min<uint64_t>(number * 10 + (c.unicode() - '0'), MaxCounter + 1);
  }
  return true;
}

// Stem and extension of the file name of `path`, by the rules of Boost.Filesystem version 3: the
// file name follows the last "/" ("." when the path ends with "/"); its extension starts at its last
// "." (none for "." and ".."; a leading "." counts, so ".L" is all extension).
void SplitStemAndExtension(const QString& path, QString& stem, QString& extension) {
  QString fileName;
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0)
    fileName = path;
  else if (slash == path.size() - 1)
    fileName = path.count(QLatin1Char('/')) == path.size() ? QStringLiteral("/") : QStringLiteral(".");
  else
    fileName = path.mid(slash + 1);
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || fileName == QLatin1String(".") || fileName == QLatin1String("..")) {
    stem = fileName;
    extension.clear();
  } else {
    stem = fileName.left(dot);
    extension = fileName.mid(dot);
  }
}

// How a name counts for the numbering: `base` "_" digits, the number below MaxCounter.
struct NumberedName {
  QString base;
  uint64_t number = 0;
  bool numbered = false;
};

NumberedName SplitNumberedName(const QString& name) {
  NumberedName split;
  int last = name.size() - 1;
  while (last >= 0 && IsAsciiDigit(name.at(last))) --last;
  // Digits after the "_" are the only way a name matches MatchesNumberedName for some base; the
  // base is then everything before that "_".
  if (last < 0 || last == name.size() - 1 || name.at(last) != QLatin1Char('_')) return split;
  split.base = name.left(last);
  if (!MatchesNumberedName(name, split.base, split.number) || split.number >= MaxCounter) return split;
  split.numbered = true;
  return split;
}

// Global generation of the indexes: one that is behind is rebuilt on its next use.
uint64_t ChildNameEpoch = 0;

}  // namespace

// The names of an object's children: how many children hold each name, and for each base the
// numbers of the children named base_<digits>. Adding or removing a child costs a few hash look-ups,
// so a name is made unique in constant time whatever the number of siblings.
class CChildNameIndex {
 public:
  uint64_t epoch = 0;

  void Add(const CDataObject* child) {
    Entry entry;
    entry.name = child->GetName();
    const NumberedName split = SplitNumberedName(entry.name.GetName());
    entry.numbered = split.numbered;
    entry.base = split.base;
    entry.number = split.number;
    ++_counts[entry.name];
    if (entry.numbered) ++_numbers[entry.base][entry.number];
    _entries.insert(child, entry);
  }

  void Remove(const CDataObject* child) {
    const auto found = _entries.find(child);
    if (found == _entries.end()) return;
    const Entry& entry = found.value();
    const auto count = _counts.find(entry.name);
    if (count != _counts.end() && --count.value() == 0) _counts.erase(count);
    if (entry.numbered) {
      const auto numbers = _numbers.find(entry.base);
      if (numbers != _numbers.end()) {
        const auto number = numbers.value().find(entry.number);
        if (number != numbers.value().end() && --number->second == 0) numbers.value().erase(number);
        if (numbers.value().empty()) _numbers.erase(numbers);
      }
    }
    _entries.erase(found);
  }

  void Clear() {
    _entries.clear();
    _counts.clear();
    _numbers.clear();
  }

  bool Contains(const CDataObject* child) const { return _entries.contains(child); }

  // True when a child other than `self` holds `name`.
  bool IsTaken(const CAtom& name, const CDataObject* self) const {
    int count = _counts.value(name, 0);
    const auto own = _entries.find(self);
    if (own != _entries.end() && own.value().name == name) --count;
    return count > 0;
  }

  // The highest number of a child other than `self` named base_<digits>, or 0 when there is none.
  uint64_t HighestNumber(const QString& base, const CDataObject* self) const {
    const auto numbers = _numbers.find(base);
    if (numbers == _numbers.end()) return 0;
    const auto own = _entries.find(self);
    const bool ownCounts = own != _entries.end() && own.value().numbered && own.value().base == base;
    for (auto number = numbers.value().rbegin(); number != numbers.value().rend(); ++number) {
      const int count = number->second - (ownCounts && own.value().number == number->first ? 1 : 0);
      if (count > 0) return number->first;
    }
    return 0;
  }

 private:
  struct Entry {
    CAtom name;
    QString base;
    uint64_t number = 0;
    bool numbered = false;
  };
  QHash<const CDataObject*, Entry> _entries;
  QHash<CAtom, int> _counts;
  QHash<QString, std::map<uint64_t, int>> _numbers;
};

void CDataObject::InvalidateChildNameIndexes() {
  ++ChildNameEpoch;
}

void CDataObject::DeleteChildNameIndex(CChildNameIndex* index) {
  delete index;
}

CChildNameIndex& CDataObject::ChildNames() const {
  if (!_childNames) {
    _childNames = new CChildNameIndex;
    _childNames->epoch = ChildNameEpoch - 1;
  }
  if (_childNames->epoch != ChildNameEpoch) {
    _childNames->Clear();
    for (const CDataObject* child = _firstChild; child; child = child->_nextSibling) _childNames->Add(child);
    _childNames->epoch = ChildNameEpoch;
  }
  return *_childNames;
}

void CDataObject::NoteChildLinked(const CDataObject* child) {
  if (_childNames->epoch == ChildNameEpoch) _childNames->Add(child);
}

void CDataObject::NoteChildUnlinked(const CDataObject* child) {
  if (_childNames->epoch == ChildNameEpoch) _childNames->Remove(child);
}

void CDataObject::OnNameWritten() {
  if (!_parent || !_parent->_childNames || _parent->_childNames->epoch != ChildNameEpoch) return;
  CChildNameIndex& index = *_parent->_childNames;
  // An object whose parent field alone was set is not among the parent's children.
  if (!index.Contains(this)) return;
  index.Remove(this);
  index.Add(this);
}

CAtom CDataObject::GenerateUniqueName(const CAtom& name) const {
  if (!_parent) return name;
  const CChildNameIndex& siblings = _parent->ChildNames();
  // A collision is a sibling holding exactly the requested name.
  if (!siblings.IsTaken(name, this)) return name;

  // The base: the requested text without a trailing "_" followed by digits only.
  const QString& text = name.GetName();
  int last = text.size() - 1;
  while (last >= 0 && IsAsciiDigit(text.at(last))) --last;
  const QString base = last >= 0 && text.at(last) == QLatin1Char('_') ? text.left(last) : text;

  // The next number after those of the siblings named base_<digits>, from 02.
  uint64_t counter = std::max<uint64_t>(2, siblings.HighestNumber(base, this) + 1);

  QString stem;
  QString extension;
  SplitStemAndExtension(base, stem, extension);
  // The number goes before the extension ("Hand_02.L"), where the siblings' numbers above were not
  // looked for: step on while the result is taken, so that it never equals a sibling's name.
  for (;; ++counter) {
    const CAtom candidate(QStringLiteral("%1_%2%3").arg(
        stem, QString::number(counter).rightJustified(2, QLatin1Char('0')), extension));
    if (!siblings.IsTaken(candidate, this)) return candidate;
  }
}
