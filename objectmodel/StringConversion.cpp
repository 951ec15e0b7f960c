/*
 * Converts between Qt's UTF-16 strings and wide or UTF-8 standard strings with stateless
 * functions; the conversions out of QString cut the text at the first zero, those into QString
 * keep the full length.
 */
#include "objectmodel/StringConversion.h"

#include <QString>
#include <QVector>

#include <cstring>

std::wstring ConvertQStringToWString(const QString& text) {
  const QVector<uint> ucs4 = text.toUcs4();
  std::wstring result;
  result.reserve(static_cast<size_t>(ucs4.size()));
  for (uint c : ucs4) {
    if (c == 0) break;
    result.push_back(static_cast<wchar_t>(c));
  }
  return result;
}

QString ConvertWStringToQString(const std::wstring& text) {
  QString result;
  result.reserve(static_cast<int>(text.size()));
  for (wchar_t c : text) {
    const uint32_t code = static_cast<uint32_t>(c);
    // U+1F600 becomes the units D83D and DE00, a stored D83D passes unchanged, and a value above
    // 0x10FFFF becomes U+FFFD.
    if (code > 0xFFFF && code <= 0x10FFFF) {
      result.append(QChar::highSurrogate(code));
      result.append(QChar::lowSurrogate(code));
    } else {
      result.append(QChar(static_cast<ushort>(code > 0xFFFF ? 0xFFFD : code)));
    }
  }
  return result;
}

std::string ConvertQStringToString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), strnlen(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString ConvertStringToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}
