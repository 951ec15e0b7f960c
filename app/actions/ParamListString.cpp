#include "app/actions/ParamListString.h"

namespace {

// End of the token that starts at `begin`: the index of the blank that ends it, or the line's end.
// -1 when a quote or a bracket opened in the token is not closed before the end of the line.
int ScanToken(const QString& line, int begin, int end) {
  bool inQuote = false;
  int depth = 0;
  for (int i = begin; i < end; ++i) {
    const QChar c = line[i];
    if (c == QLatin1Char('\\')) {
      ++i;
    } else if (inQuote) {
      if (c == QLatin1Char('"')) inQuote = false;
    } else if (c == QLatin1Char('"')) {
      inQuote = true;
    } else if (c == QLatin1Char('{') || c == QLatin1Char('(')) {
      ++depth;
    } else if (c == QLatin1Char('}') || c == QLatin1Char(')')) {
      if (depth > 0) --depth;
    } else if (c == QLatin1Char(' ') && depth == 0) {
      return i;
    }
  }
  return inQuote || depth > 0 ? -1 : end;
}

}  // namespace

CParamListString::CParamListString(const std::vector<QString>& tokens) : _tokens(tokens) {}

CParamListString::~CParamListString() = default;

QString CParamListString::ConvertToString() const {
  QString text;
  for (const QString& token : _tokens) {
    text += QLatin1Char(' ');
    text += token;
  }
  return text;
}

void CParamListString::ReadParam(unsigned index, CReadParameter& reader) const {
  if (index >= _tokens.size()) return;
  reader.ConvertFromString(_tokens[index], &_store);
}

std::vector<QString> CParamListString::SplitLine(const QString& line) {
  std::vector<QString> tokens;
  int end = line.size();
  if (end > 0 && line[end - 1] == QLatin1Char('\n')) --end;
  int begin = 0;
  while (begin < end) {
    int stop = ScanToken(line, begin, end);
    if (stop < 0) {
      stop = line.indexOf(QLatin1Char(' '), begin);
      if (stop < 0 || stop > end) stop = end;
    }
    tokens.push_back(line.mid(begin, stop - begin));
    begin = stop + 1;
  }
  return tokens;
}
