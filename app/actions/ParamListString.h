#pragma once

#include "app/actions/ParamListBase.h"

#include <vector>

// A parameter list made of the tokens of a logged line, for replay. Tokens are kept in their
// written form (quotes and escapes included), so that the list's text form is the logged text
// again and a replayed line logs the same line. Each reader converts its token from text.
class CParamListString final : public CParamListBase {
 public:
  // `tokens`: the parameter tokens of a line, as SplitLine gives them (the name left out).
  explicit CParamListString(const std::vector<QString>& tokens);
  ~CParamListString() override;

  // For each token in order, a blank and the token as stored.
  QString ConvertToString() const override;

  size_t GetCount() const { return _tokens.size(); }
  const std::vector<QString>& GetTokens() const { return _tokens; }

  // Splits one line of the action log (a final "\n" is ignored) into its tokens, the action's name
  // first. Tokens are separated by one blank; two blanks in a row give an empty token between
  // them, and a line ending with one blank gives no empty last token. A blank does not separate
  // when it is escaped by a backslash or stands inside double quotes, braces or parentheses, so
  // every token written by CParamText comes back whole. A token whose quote or bracket is never
  // closed ends at its next blank.
  static std::vector<QString> SplitLine(const QString& line);

 protected:
  // Converts token `index` with the reader (CReadParameter::ConvertFromString); values it creates
  // live as long as the list. The conversion's success is not looked at: a token that does not
  // convert leaves the variable as its conversion left it. An index beyond the tokens leaves the
  // variable unchanged.
  void ReadParam(unsigned index, CReadParameter& reader) const override;

 private:
  std::vector<QString> _tokens;
  // Filled while the (const) readers run.
  mutable CParamValueStore _store;
};
