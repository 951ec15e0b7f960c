#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

class CDataObject;

// The key a name is reduced to for matching: lower case, without separators and side words, the
// last number apart. Two objects match by key when all three fields are equal.
struct ParsedNameInfo {
  QString name;
  int32_t number = -1;
  int32_t side = 0;  // 0 none (or both), 1 left, 2 right

  friend bool operator==(const ParsedNameInfo& a, const ParsedNameInfo& b) {
    return a.name == b.name && a.number == b.number && a.side == b.side;
  }
};

// Replaces every string of `list` by its non-empty pieces between occurrences of `separator`.
void MapSplit(const QChar& separator, QStringList& list);
// Replaces every string of `list` holding `word` (any case) by `word` followed by the non-empty
// pieces around its occurrences.
void MapFindSubString(const QString& word, QStringList& list);
// Removes every occurrence of `part` from `text` (case-sensitive); an empty part changes nothing.
void StringExtract(const QString& part, QString& text);

// The pairing of source ("slough") objects with target objects: the name keys, the common prefix
// of each side, the user's own pairings and the hierarchy check. The matching window shows this
// state in its lists; the operations here work without the window.
class CSloughToTargetMatching {
 public:
  CSloughToTargetMatching() = default;
  virtual ~CSloughToTargetMatching() = default;

  // Starts a matching: the sources one per row, the unpaired targets in the stock. Runs a pass.
  void Initialize(const std::vector<CDataObject*>& sloughs, const std::vector<CDataObject*>& stock);

  void ExtractSubstring(bool sloughSide);
  const ParsedNameInfo& ParseNameSrc(const QString& name);
  const ParsedNameInfo& ParseNameTgt(const QString& name);
  const ParsedNameInfo& ParseNameCommon(const QString& key, const QString& stripped);
  // Writes `target` only when a target is found.
  void GetMatch(CDataObject* slough, CDataObject*& target);
  void MatchTargetWithSlough();
  void CheckHierarchyMatching();
  bool IsMatchAccepted(unsigned row) const;
  void SetUserDefinedMapping(unsigned row, CDataObject* target);

  // Pairs each source with the first remaining target of exactly its name and class; `matches`
  // gets one entry per source, `targets` keeps the unpaired ones in order.
  static void POAN_MatchTargetWithSlough(std::vector<CDataObject*>& sloughs,
                                         std::vector<CDataObject*>& matches,
                                         std::vector<CDataObject*>& targets);

  // Whether the matching can be applied; nothing here, a window enables its confirm button.
  virtual void EnableButtons(bool /*enable*/) {}
  virtual bool MustCheckHierarchy() const { return true; }

  const std::vector<CDataObject*>& Sloughs() const { return _sloughArray; }
  const std::vector<CDataObject*>& Targets() const { return _targetArray; }
  const std::vector<CDataObject*>& Stock() const { return _stockArray; }
  const std::vector<std::pair<uint32_t, uint32_t>>& Conflicts() const { return _conflictArray; }
  const std::map<QString, QString>& Aliases() const { return _nameAliases; }
  const QString& SloughSubstring() const { return _sloughSubstring; }
  const QString& TargetSubstring() const { return _targetSubstring; }

 protected:
  std::vector<CDataObject*> _sloughArray;
  std::vector<CDataObject*> _targetArray;
  std::vector<CDataObject*> _stockArray;
  std::vector<std::pair<uint32_t, uint32_t>> _conflictArray;
  std::map<QString, ParsedNameInfo> _nameCache;
  // While a pass runs, the target-side key of each candidate it met (entries of _nameCache, which
  // never moves them). Names may change between passes, so it lives for one pass only.
  std::unordered_map<const CDataObject*, const ParsedNameInfo*> _targetKeys;
  bool _passRunning = false;
  std::map<QString, QString> _nameAliases;
  std::map<CDataObject*, CDataObject*> _userMapping;
  bool _substringExtracted = false;
  QString _sloughSubstring;
  QString _targetSubstring;
};
