#pragma once

#include <string>

class QString;

// Text conversions used by streams and by code that talks to wide-character interfaces.
// std::wstring holds one code point per character (UCS-4); QString holds UTF-16.

// Through UCS-4: a surrogate pair becomes one character; the result ends at the first 0 character.
std::wstring ConvertQStringToWString(const QString& text);
// From UCS-4: a character above U+FFFF becomes a surrogate pair; surrogates stored one per
// character (as the stream's 16-bit reader leaves them) are taken unit by unit and so join again.
QString ConvertWStringToQString(const std::wstring& text);
// UTF-8 bytes, ending at the first 0 byte.
std::string ConvertQStringToString(const QString& text);
// From UTF-8.
QString ConvertStringToQString(const std::string& text);
