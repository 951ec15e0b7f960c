#pragma once

#include "app/preferences/PreferenceNode.h"

#include <QString>

#include <map>

class CCharacter;
class CFileObject;

// The object names paired for one ordered pair of characters, kept in a small file of the user's
// documents folder so that a later retargeting of the pair can restore them. "MatchingMetaString"
// holds the pairs: "$PomeliaObjectFirst$" source name "$PomeliaObjectSecond$" target name, per pair.
class CRetargetingPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CRetargetingPreferences)

 public:
  static CMemberStructAtom<QString> __MatchingMetaString;

  CRetargetingPreferences();
  ~CRetargetingPreferences() override;

  // The pairs of the source character's stored table for the target, saved to the pair's file.
  void SceneToMatchingFile();
  // The stored name pairs written into the source character's table for the target; names that no
  // longer exist are skipped.
  void MatchingFileToScene();
  void ReadMetaString();
  void WriteMetaString();

  const QString& GetMetaString() const { return _metaString; }
  const std::map<QString, QString>& GetNameTable() const { return _names; }
  void SetCharacters(CCharacter* source, CCharacter* target) {
    _source = source;
    _target = target;
  }
  CCharacter* GetSource() const { return _source; }
  CCharacter* GetTarget() const { return _target; }

 private:
  QString _metaString;
  CCharacter* _source = nullptr;
  CCharacter* _target = nullptr;
  std::map<QString, QString> _names;
};

// Holds the match file of one pair of characters at a time, and reads and writes it.
class CRetargetingPreferencesManager {
 public:
  static CRetargetingPreferencesManager* Get();
  static CRetargetingPreferencesManager* GetOrNot() { return _Instance; }
  static void Release();
  // At exit, before the singletons go: the pair's document is destroyed.
  void OnDestroyMessage();

  // The node of the pair, its file read when it exists. A file that cannot be read is moved aside
  // (see FileNameFor) with a warning, and the pair starts empty.
  CRetargetingPreferences* GetPrefNode(CCharacter* source, CCharacter* target);
  // Writes the current node's file; a failure is posted as an error naming the path.
  void SaveToFile();

  // The file name of the pair: "pomeliaRetargeting", each character name encoded (letters, digits,
  // "-" and "_" kept, every other UTF-8 byte as %XX), joined by "+", then ".pom".
  static QString FileNameFor(const QString& source, const QString& target);
  // The documents folder path of the current file.
  const QString& GetPath() const { return _path; }

 private:
  CRetargetingPreferencesManager() = default;
  ~CRetargetingPreferencesManager();

  CRetargetingPreferences* _node = nullptr;
  QString _fileName;
  QString _path;
  CFileObject* _document = nullptr;

  static CRetargetingPreferencesManager* _Instance;
};
