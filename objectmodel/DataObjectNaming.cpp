// Unique sibling names of CDataObject.

#include "objectmodel/DataObject.h"

#include <QString>

#include <algorithm>
#include <cstdint>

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

}  // namespace

CAtom CDataObject::GenerateUniqueName(const CAtom& name) const {
  if (!_parent) return name;
  // A collision is a sibling holding exactly the requested name (atoms compare as integers).
  bool collision = false;
  for (const CDataObject* sibling = _parent->_firstChild; sibling && !collision;
       sibling = sibling->_nextSibling)
    collision = sibling != this && sibling->GetName() == name;
  if (!collision) return name;

  // The base: the requested text without a trailing "_" followed by digits only.
  const QString& text = name.GetName();
  int last = text.size() - 1;
  while (last >= 0 && IsAsciiDigit(text.at(last))) --last;
  const QString base = last >= 0 && text.at(last) == QLatin1Char('_') ? text.left(last) : text;

  // The next number after those of the siblings named base_<digits>, from 02.
  uint64_t counter = 2;
  for (const CDataObject* sibling = _parent->_firstChild; sibling; sibling = sibling->_nextSibling) {
    uint64_t number = 0;
    if (sibling != this && MatchesNumberedName(sibling->GetName().GetName(), base, number) &&
        number < MaxCounter)
      counter = std::max(counter, number + 1);
  }

  QString stem;
  QString extension;
  SplitStemAndExtension(base, stem, extension);
  // The number goes before the extension ("Hand_02.L"), where the siblings' numbers above were not
  // looked for: step on while the result is taken, so that it never equals a sibling's name.
  for (;; ++counter) {
    const CAtom candidate(QStringLiteral("%1_%2%3").arg(
        stem, QString::number(counter).rightJustified(2, QLatin1Char('0')), extension));
    bool taken = false;
    for (const CDataObject* sibling = _parent->_firstChild; sibling && !taken;
         sibling = sibling->_nextSibling)
      taken = sibling != this && sibling->GetName() == candidate;
    if (!taken) return candidate;
  }
}
