#include "scene/MirrorMatch.h"

#include "objectmodel/Regex.h"

#include <QVector>

// The compiled expressions, shared by copies of one match (they are only read).
struct CMirrorMatch::Compiled {
  std::vector<std::unique_ptr<CRegex>> left, right, up, down;
};

namespace {

// Groups 0 to 2: offsets for three pairs plus the scratch third.
constexpr int kOffsetCount = 9;

// True when `regex` matches the whole of `name` (also excluding a final line feed, which "$"
// would otherwise accept); `offsets` receives the group positions in characters.
bool MatchWhole(const CRegex& regex, const QString& name, int* offsets) {
  if (!regex.Match(name, offsets, kOffsetCount)) return false;
  return offsets[0] == 0 && offsets[1] == name.toUcs4().size();
}

bool MatchAny(const std::vector<std::unique_ptr<CRegex>>& expressions, const QString& name) {
  int offsets[kOffsetCount];
  for (const auto& regex : expressions)
    if (MatchWhole(*regex, name, offsets)) return true;
  return false;
}

// Characters [begin, end) of `characters`; empty for a group that took no part.
QString Group(const QVector<uint>& characters, int begin, int end) {
  if (begin < 0 || end < begin) return QString();
  return QString::fromUcs4(characters.constData() + begin, end - begin);
}

// The replacement text between its "%1" and "%2" markers.
QString SideText(const QString& replacement) {
  if (replacement.size() < 4) return QString();
  return replacement.mid(2, replacement.size() - 4);
}

}  // namespace

CMirrorMatch::CMirrorMatch() : _compiled(std::make_shared<Compiled>()) {}

CMirrorMatch::CMirrorMatch(Pairs leftRight, Pairs upDown, Pairs replacements)
    : _leftRight(std::move(leftRight)), _upDown(std::move(upDown)), _replacements(std::move(replacements)) {
  auto compiled = std::make_shared<Compiled>();
  for (const auto& pair : _leftRight) {
    compiled->left.push_back(std::make_unique<CRegex>(pair.first));
    compiled->right.push_back(std::make_unique<CRegex>(pair.second));
  }
  for (const auto& pair : _upDown) {
    compiled->up.push_back(std::make_unique<CRegex>(pair.first));
    compiled->down.push_back(std::make_unique<CRegex>(pair.second));
  }
  _compiled = std::move(compiled);
}

CMirrorMatch::~CMirrorMatch() = default;
CMirrorMatch::CMirrorMatch(const CMirrorMatch&) = default;
CMirrorMatch& CMirrorMatch::operator=(const CMirrorMatch&) = default;

bool CMirrorMatch::IsLeft(const QString& name) const {
  return MatchAny(_compiled->left, name);
}

bool CMirrorMatch::IsRight(const QString& name) const {
  return MatchAny(_compiled->right, name);
}

bool CMirrorMatch::IsUp(const QString& name) const {
  return MatchAny(_compiled->up, name);
}

bool CMirrorMatch::IsDown(const QString& name) const {
  return MatchAny(_compiled->down, name);
}

bool CMirrorMatch::GetSymmetricalName(QString& name, unsigned char* side) const {
  const struct {
    const std::vector<std::unique_ptr<CRegex>>& expressions;
    bool toRight;
    unsigned char side;
  } passes[] = {{_compiled->left, true, 1}, {_compiled->right, false, 2}};
  int offsets[kOffsetCount];
  for (const auto& pass : passes) {
    for (size_t i = 0; i < pass.expressions.size(); ++i) {
      if (i >= _replacements.size() || !MatchWhole(*pass.expressions[i], name, offsets)) continue;
      const QVector<uint> characters = name.toUcs4();
      const QString before = Group(characters, offsets[2], offsets[3]);
      const QString after = Group(characters, offsets[4], offsets[5]);
      const QString& replacement = pass.toRight ? _replacements[i].second : _replacements[i].first;
      // Concatenated, not substituted: the name's own text may hold "%1" or "%2".
      name = before + SideText(replacement) + after;
      if (side) *side = pass.side;
      return true;
    }
  }
  if (side) *side = 0;
  return false;
}
