/*
 * Turns parameter values into single log tokens and reads them back. The paramtext helpers do the
 * shared work: Quote and Decode mirror each other for strings and atoms, SplitList cuts bracketed
 * lists into element texts, and FloatToString picks the digits. The CParamText specialisations
 * build on them, with the number readers going through ReadNumber. A change to how a type is
 * written must be matched in its reader, or logged lines no longer replay with the same values.
 */
#include "app/actions/ParamListText.h"

#include "objectmodel/Atom.h"

#include <glm/vec4.hpp>

namespace {

const QChar kQuote('"');
const QChar kBackslash('\\');

}  // namespace

namespace paramtext {

QString NullText() {
  return QStringLiteral("Null");
}

// Works in one pass, so a backslash already in the text is doubled and cannot be mistaken for an
// escape: a line feed becomes \n, while a literal backslash followed by n becomes \\n.
QString Quote(const QString& text) {
  QString result;
  result.reserve(text.size() + 2);
  result += kQuote;
  for (const QChar c : text) {
    if (c == kBackslash || c == kQuote) {
      result += kBackslash;
      result += c;
    } else if (c == QLatin1Char('\n')) {
      result += QLatin1String("\\n");
    } else if (c == QLatin1Char('\r')) {
      result += QLatin1String("\\r");
    } else {
      result += c;
    }
  }
  result += kQuote;
  return result;
}

// Works in two passes: the first decides whether the quotes enclose the whole token, the second
// resolves escapes between the chosen bounds. For "a"b the first closing quote is not the last
// character, so the token counts as unquoted and keeps its quotes.
QString Decode(const QString& token, bool* quoted) {
  // A token is quoted when it opens with a quote and its first unescaped quote after that is its
  // last character.
  bool isQuoted = false;
  if (token.size() >= 2 && token[0] == kQuote) {
    for (int i = 1; i < token.size(); ++i) {
      if (token[i] == kBackslash) {
        // Skips the escaped character, so \" does not end the quoted part.
        ++i;
      } else if (token[i] == kQuote) {
        isQuoted = i == token.size() - 1;
        break;
      }
    }
  }
  // Callers need this to tell the bare token Null from an object whose quoted name is Null.
  if (quoted) *quoted = isQuoted;
  const int begin = isQuoted ? 1 : 0;
  const int end = isQuoted ? token.size() - 1 : token.size();
  QString result;
  result.reserve(end - begin);
  for (int i = begin; i < end; ++i) {
    QChar c = token[i];
    // A backslash with nothing after it is kept as it is. After any other backslash, n and r give
    // line ends and every other character stands for itself.
    if (c == kBackslash && i + 1 < end) {
      c = token[++i];
      if (c == QLatin1Char('n'))
        c = QLatin1Char('\n');
      else if (c == QLatin1Char('r'))
        c = QLatin1Char('\r');
    }
    result += c;
  }
  return result;
}

// Cuts only at depth 0: {(1, 2), b} gives "(1, 2)" and "b", because the first comma lies inside
// the parentheses. The elements keep their quotes and escapes for their own readers to decode.
bool SplitList(const QString& token, QChar open, QChar close, std::vector<QString>& elements) {
  elements.clear();
  if (token.size() < 2 || token[0] != open || token[token.size() - 1] != close) return false;
  const int end = token.size() - 1;
  // Collected apart from the output, so that a failure found halfway still leaves the output
  // empty.
  std::vector<QString> result;
  bool inQuote = false;
  int depth = 0;
  int start = 1;
  for (int i = 1; i < end; ++i) {
    const QChar c = token[i];
    if (c == kBackslash) {
      ++i;
    } else if (inQuote) {
      if (c == kQuote) inQuote = false;
    } else if (c == kQuote) {
      inQuote = true;
    } else if (c == QLatin1Char('{') || c == QLatin1Char('(')) {
      ++depth;
    } else if (c == QLatin1Char('}') || c == QLatin1Char(')')) {
      // A bracket that closes more than was opened means the outer pair does not enclose the whole
      // token, as in {a}, {b}.
      if (--depth < 0) return false;
    } else if (c == QLatin1Char(',') && depth == 0) {
      result.push_back(token.mid(start, i - start).trimmed());
      start = i + 1;
    }
  }
  if (inQuote || depth != 0) return false;
  const QString last = token.mid(start, end - start).trimmed();
  // "{}" has no element; "{a, }" keeps its empty last element so that it fails to read.
  if (!last.isEmpty() || !result.empty()) result.push_back(last);
  elements = std::move(result);
  return true;
}

// Tries 6, 7 and 8 digits and stops at the first text that reads back equal. Nine digits are
// enough for any float, so the last form needs no test; NaN ends there too, since it never equals
// itself.
QString FloatToString(float value) {
  for (int precision = 6; precision < 9; ++precision) {
    const QString text = QString::number(double(value), 'g', precision);
    if (text.toFloat() == value) return text;
  }
  return QString::number(double(value), 'g', 9);
}

}  // namespace paramtext

namespace {

// Qt's conversions leave 0 in the value when the text is not a number; so does every reader here.
template <class T, class Convert>
bool ReadNumber(const QString& token, T& value, Convert convert) {
  // The caller's conversion reports failure through this flag, which also covers numbers out of
  // range for the type, such as 70000 for an unsigned short.
  bool ok = false;
  value = convert(token, &ok);
  if (!ok) value = 0;
  return ok;
}

}  // namespace

QString CParamText<int>::ToString(const int& value) {
  return QString::number(value);
}
bool CParamText<int>::FromString(const QString& token, int& value, CParamValueStore*) {
  return ReadNumber(token, value, [](const QString& t, bool* ok) { return t.toInt(ok, 10); });
}

QString CParamText<unsigned short>::ToString(const unsigned short& value) {
  return QString::number(value);
}
bool CParamText<unsigned short>::FromString(const QString& token, unsigned short& value, CParamValueStore*) {
  return ReadNumber(token, value, [](const QString& t, bool* ok) { return t.toUShort(ok, 10); });
}

QString CParamText<unsigned char>::ToString(const unsigned char& value) {
  return QString::number(value);
}
bool CParamText<unsigned char>::FromString(const QString& token, unsigned char& value, CParamValueStore*) {
  return ReadNumber(token, value, [](const QString& t, bool* ok) -> unsigned char {
    const unsigned number = t.toUInt(ok, 10);
    // The number is read in a wider type, so the range must be checked before narrowing; without
    // this, 256 would wrap to 0 and pass as a valid value.
    if (number > 0xFF) *ok = false;
    return *ok ? static_cast<unsigned char>(number) : 0;
  });
}

QString CParamText<unsigned int>::ToString(const unsigned int& value) {
  return QString::number(value);
}
bool CParamText<unsigned int>::FromString(const QString& token, unsigned int& value, CParamValueStore*) {
  return ReadNumber(token, value, [](const QString& t, bool* ok) { return t.toUInt(ok, 10); });
}

QString CParamText<unsigned long>::ToString(const unsigned long& value) {
  return QString::number(value);
}
// The width of unsigned long depends on the platform, so a number above 4294967295 reads only
// where the type has 64 bits.
bool CParamText<unsigned long>::FromString(const QString& token, unsigned long& value, CParamValueStore*) {
  return ReadNumber(token, value, [](const QString& t, bool* ok) { return t.toULong(ok, 10); });
}

QString CParamText<float>::ToString(const float& value) {
  return paramtext::FloatToString(value);
}
bool CParamText<float>::FromString(const QString& token, float& value, CParamValueStore*) {
  return ReadNumber(token, value, [](const QString& t, bool* ok) { return t.toFloat(ok); });
}

QString CParamText<bool>::ToString(const bool& value) {
  return value ? QStringLiteral("1") : QStringLiteral("0");
}
bool CParamText<bool>::FromString(const QString& token, bool& value, CParamValueStore*) {
  bool ok = false;
  // A failed conversion gives 0, so a word such as true leaves the value false and is reported as
  // a failure.
  value = token.toInt(&ok, 10) != 0;
  return ok;
}

QString CParamText<QString>::ToString(const QString& value) {
  return paramtext::Quote(value);
}
// Any token is a valid string, so this cannot fail; even a bare Null reads as that word.
bool CParamText<QString>::FromString(const QString& token, QString& value, CParamValueStore*) {
  value = paramtext::Decode(token);
  return true;
}

QString CParamText<CAtom>::ToString(const CAtom& value) {
  return paramtext::Quote(value.GetName());
}
bool CParamText<CAtom>::FromString(const QString& token, CAtom& value, CParamValueStore*) {
  value = CAtom(paramtext::Decode(token));
  return true;
}

// The blanks after the commas are harmless to the log line, since SplitLine does not cut inside
// parentheses.
QString CParamText<glm::vec4>::ToString(const glm::vec4& value) {
  return QStringLiteral("(%1, %2, %3, %4)")
      .arg(paramtext::FloatToString(value.x), paramtext::FloatToString(value.y),
           paramtext::FloatToString(value.z), paramtext::FloatToString(value.w));
}
bool CParamText<glm::vec4>::FromString(const QString& token, glm::vec4& value, CParamValueStore*) {
  std::vector<QString> texts;
  if (!paramtext::SplitList(token, QLatin1Char('('), QLatin1Char(')'), texts) || texts.size() != 4)
    return false;
  // Filled first and assigned only when all four components have been read, so (1, 2, x, 4) does
  // not leave a half-changed vector.
  glm::vec4 result;
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    result[i] = texts[size_t(i)].toFloat(&ok);
    if (!ok) return false;
  }
  value = result;
  return true;
}
