/*
 * Keeps the object-name pairs of one ordered character pair in a file and moves them between that
 * file and the matching table in the scene. GetPrefNode comes first: it opens or creates the
 * pair's document, makes its node current and fills the name map from the stored string. From
 * there MatchingFileToScene turns names into objects in the table, while SceneToMatchingFile
 * collects names from the table and hands over to SaveToFile, which packs the map back into the
 * string and writes the document. The manager holds one pair at a time, so asking for another pair
 * destroys the document held before.
 */
#include "exchange/RetargetingPreferences.h"

#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/SingletonDestruction.h"
#include "scene/Character.h"
#include "scene/RetargetingMatching.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

POM_DATA_OBJECT_CLASS(CRetargetingPreferences, CPreferenceNode, "RetargetingPreferences",
                      CDataObjectRegBase::FlagNoUndo, "");
POM_MEMBER(CRetargetingPreferences, MatchingMetaString, _metaString, 0);

POM_SINGLETON_DESTRUCTOR_MSG(CRetargetingPreferencesManager);

CRetargetingPreferencesManager* CRetargetingPreferencesManager::_Instance = nullptr;

namespace {

// These markers are part of the saved format: changing either makes the pairs in existing files
// unreadable.
const QString kFirst = QStringLiteral("$PomeliaObjectFirst$");
const QString kSecond = QStringLiteral("$PomeliaObjectSecond$");

// Letters, digits, "-" and "_" as they are; every other byte of the UTF-8 form as %XX. No
// character name can then reach outside the folder or into another pair's file.
QString EncodeName(const QString& name) {
  // "Arm +1" becomes "Arm%20%2B1". Since "+" is always encoded, the "+" that FileNameFor puts
  // between two names stays unambiguous. The byte is unsigned so that values from 128 up give two
  // hex digits.
  QString encoded;
  for (const unsigned char byte : name.toUtf8()) {
    const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
    if (kept)
      encoded.append(QLatin1Char(char(byte)));
    else
      encoded.append(QStringLiteral("%%1").arg(unsigned(byte), 2, 16, QLatin1Char('0')).toUpper());
  }
  return encoded;
}

// When several tables below the owner have the same target, the last one found wins. Saving and
// restoring both come here, so they work on the same table. Null when there is none.
CRetargetingMatching* LastTable(CCharacter* owner, CCharacter* target) {
  std::vector<CRetargetingMatching*> tables;
  owner->GetChildrenOfKindRec(tables);
  CRetargetingMatching* found = nullptr;
  for (CRetargetingMatching* table : tables)
    if (table->GetTargetCharacter() == target) found = table;
  return found;
}

// Depth first, starting with the object itself, so the first of several equal names wins. An
// object of that name that is not a CObject3D is passed over, but its children are still searched.
CObject3D* FindNamed3D(CDataObject* object, const CAtom& name) {
  if (auto* object3D = dynamic_cast<CObject3D*>(object); object3D && object->GetName() == name)
    return object3D;
  for (CDataObject* child : object->GetChildren())
    if (CObject3D* found = FindNamed3D(child, name)) return found;
  return nullptr;
}

}  // namespace

CRetargetingPreferences::CRetargetingPreferences() = default;

CRetargetingPreferences::~CRetargetingPreferences() = default;

// "$PomeliaObjectFirst$Hip$PomeliaObjectSecond$Pelvis" splits into one part,
// "Hip$PomeliaObjectSecond$Pelvis", and gives the entry Hip -> Pelvis. A part without the second
// marker gets an empty target name. An empty string leaves the map as it is.
void CRetargetingPreferences::ReadMetaString() {
  const QStringList parts = _metaString.split(kFirst, Qt::SkipEmptyParts, Qt::CaseSensitive);
  if (parts.isEmpty()) return;
  _names.clear();
  for (const QString& part : parts) {
    const QStringList pieces = part.split(kSecond, Qt::KeepEmptyParts, Qt::CaseSensitive);
    _names[pieces.value(0)] = pieces.value(1);
  }
}

void CRetargetingPreferences::WriteMetaString() {
  QString meta;
  for (const auto& [source, target] : _names) meta += kFirst + source + kSecond + target;
  SetMemberValue(this, __MatchingMetaString, meta);
}

void CRetargetingPreferences::SceneToMatchingFile() {
  // Without both characters or without a table the map stays empty, and that empty set is still
  // saved over the earlier pairs.
  _names.clear();
  if (_source && _target)
    if (CRetargetingMatching* table = LastTable(_source, _target)) {
      std::map<CDataObject*, CDataObject*> matches;
      table->GetMatches(matches);
      // In the order of the table's sources, so a later pair of the same name replaces an earlier one.
      const CReferenceArray<CDataObject>& sources = table->GetSources();
      for (size_t i = 0; i < sources.GetCount(); ++i) {
        CDataObject* source = sources[i];
        const auto it = matches.find(source);
        if (source && it != matches.end() && it->second)
          _names[source->GetName().GetName()] = it->second->GetName().GetName();
      }
    }
  // The manager writes the node it holds, not necessarily this one, so this node must still be the
  // one GetPrefNode returned last.
  CRetargetingPreferencesManager::Get()->SaveToFile();
}

void CRetargetingPreferences::MatchingFileToScene() {
  // Returns before touching the table, so a pair with nothing stored keeps what the scene already
  // has.
  if (_names.empty() || !_source || !_target) return;
  CRetargetingMatching* table = LastTable(_source, _target);
  if (!table) {
    // Parent and target are both set because LastTable looks below the source and compares the
    // target; the next call then finds this table instead of adding another.
    table = CRetargetingMatching::Create_();
    table->SetParent(_source);
    table->SetTargetCharacter(_target);
  }
  table->Clean();
  for (const auto& [sourceName, targetName] : _names) {
    CObject3D* s = FindNamed3D(_source, CAtom(sourceName));
    CObject3D* t = FindNamed3D(_target, CAtom(targetName));
    // A pair with either object missing is skipped here but stays in the name map.
    if (s && t) table->SetMatch(s, t);
  }
}

CRetargetingPreferencesManager* CRetargetingPreferencesManager::Get() {
  if (!_Instance) _Instance = new CRetargetingPreferencesManager;
  return _Instance;
}

void CRetargetingPreferencesManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

void CRetargetingPreferencesManager::OnDestroyMessage() {
  // The document goes while the class registrations its objects need still exist.
  if (_document) _document->Destroy();
  // Cleared so that the destructor does not destroy the same document again.
  _document = nullptr;
  _node = nullptr;
}

CRetargetingPreferencesManager::~CRetargetingPreferencesManager() {
  if (_document) _document->Destroy();
}

QString CRetargetingPreferencesManager::FileNameFor(const QString& source, const QString& target) {
  return QStringLiteral("pomeliaRetargeting") + EncodeName(source) + QLatin1Char('+') + EncodeName(target) +
         QStringLiteral(".pom");
}

// Null characters count as empty names. Do not keep a returned node across a call for another
// pair, because its document is destroyed here.
CRetargetingPreferences* CRetargetingPreferencesManager::GetPrefNode(CCharacter* source, CCharacter* target) {
  const QString fileName = FileNameFor(source ? source->GetName().GetName() : QString(),
                                       target ? target->GetName().GetName() : QString());
  // The node held stays only while the pair keeps its names: renamed characters are another file.
  if (_node && _node->GetSource() == source && _node->GetTarget() == target && fileName == _fileName)
    return _node;
  if (_document) _document->Destroy();
  _node = nullptr;
  _document = CFileObject::Create_();
  _document->SetUndoSuspended(true);
  _fileName = fileName;
  QString folder;
  apptools::GetDocumentsDirectory(folder);
  _path = folder + _fileName;
  QFile file(_path);
  if (file.open(QIODevice::ReadOnly)) {
    try {
      CFileStream stream(&file, false, false);
      _document->Load(stream, nullptr);
      _document->NotifyFileLoaded();
      _node = static_cast<CRetargetingPreferences*>(_document->GetChild(CRetargetingPreferences::ClassReg()));
    } catch (const std::exception& error) {
      // A damaged file must not stop the program: it is moved aside and the pair starts empty.
      file.close();
      const QString aside = folder + QStringLiteral("_RENAMED_") + _fileName;
      // QFile::rename does not overwrite, so an older copy set aside must go first; only the
      // latest damaged file is kept.
      QFile::remove(aside);
      const bool moved = QFile::rename(_path, aside);
      CLogProgressManager::Get()->PostLogMessage(
          QStringLiteral("Unable to read retargeting file %1 (%2); %3")
              .arg(_path, QString::fromLocal8Bit(error.what()),
                   moved ? QStringLiteral("it was renamed %1.").arg(aside)
                         : QStringLiteral("it was left in place.")),
          CLogProgressManager::LogWarning, false);
    }
  }
  // Reached when the file is absent, could not be read, or holds no such node.
  if (!_node) {
    _node = CRetargetingPreferences::Create_();
    _node->SetParent(_document);
  }
  _node->SetCharacters(source, target);
  // Has to follow the load, which brings in only the string; the name map is built from it here.
  _node->ReadMetaString();
  return _node;
}

// Does nothing until GetPrefNode has made a node current. A failed write is only logged, so
// callers get no result to test.
void CRetargetingPreferencesManager::SaveToFile() {
  if (!_node || !_document) return;
  // The map must be packed into the string first, since the string is the member registered for
  // the document.
  _node->WriteMetaString();
  QDir().mkpath(QFileInfo(_path).absolutePath());
  if (!_document->Save(_path, nullptr, false, false)) {
    const QString reason = _document->GetLastSaveError();
    CLogProgressManager::Get()->PostLogMessage(
        QStringLiteral("Unable to write retargeting file %1: %2").arg(_path, reason),
        CLogProgressManager::LogError, false);
  }
}
