/*
 * Runs twenty commands on one document, writes the action log to disk, plays it into a second
 * document and compares the saved bytes of both. The helpers pack a command's parameters and hand
 * them to Run, which executes the command. The action manager's log lines and the current document
 * are shared state, so a document is made current before commands run or the log is played, and
 * the first run's bytes and lines are taken before the replay.
 */
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/SelectionActions.h"
#include "app/services/AppTools.h"
#include "objectmodel/FileObject.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/TestHome.h"

#include <QFile>

#include <vector>

// GoogleTest finds this overload by argument-dependent lookup, so it stays in the global
// namespace, where QString lives; a failed comparison of log lines then prints readable text.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

using Objects = std::vector<CDataObject*>;

// A session of commands written to the action log by one run and replayed into a fresh document
// gives the same document.
class ActionReplayTest : public ActionTest {
 protected:
  static CUserActionManager* Manager() { return CUserActionManager::Get(); }

  void Run(const CUserActionInfoBase& info, const CParamListBase& params) {
    Manager()->ExecuteAction(info, params, nullptr);
    Manager()->AfterMessage();
  }
  // V selects both the edit command and the type of its third parameter, so callers name it
  // outright: a plain 77 would otherwise deduce int.
  template <class V, bool OnScene = false>
  void Edit(CDataObject* scene, const char* member, const V& value) {
    Run(CActionTestEdit<V, OnScene>::ActionInfo,
        CParamList(3, new CParameterDirect<CDataObject*>(scene), new CParameterDirect<CAtom>(CAtom(member)),
                   new CParameterDirect<V>(value)));
  }
  CDataObject* Create(CDataObject* parent, const QString& name) {
    Run(CActionTestCreate::ActionInfo,
        CParamList(2, new CParameterDirect<CDataObject*>(parent), new CParameterDirect<QString>(name)));
    // Relies on the command adding the new node behind its siblings.
    return parent->GetLastChild();
  }
  // The parameter carries the address of this by-value copy, which lives until Run returns.
  void Select(const CUserActionInfoBase& info, Objects objects) {
    Run(info, CParamList(1, new CParameterDirect<Objects*>(&objects)));
  }
  void OnObject(const CUserActionInfoBase& info, CDataObject* object) {
    Run(info, CParamList(1, new CParameterDirect<CDataObject*>(object)));
  }

  // A new document of the workspace holding only its scene, "Stage".
  static CFileObject* NewStage() {
    CFileObject* document = NewDocument();
    CActionTestNode* scene = CActionTestNode::Create_();
    scene->SetName(CAtom("Stage"));
    scene->SetParent(document);
    document->SetScene(scene);
    CloseSetUpStep();
    return document;
  }

  // A file that cannot be opened gives empty bytes, so two failures would compare equal; the
  // comparison with the fresh document's bytes would then fail.
  static QByteArray SavedBytes(CFileObject* document) {
    const QString path = pomtest::MakeTempFolder(QStringLiteral("replay")) + QStringLiteral("saved.pom");
    EXPECT_TRUE(document->Save(path, nullptr, false, true)) << document->GetLastSaveError().toStdString();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

TEST_F(ActionReplayTest, ALoggedSessionReplaysIntoAFreshDocumentToTheSameBytes) {
  QString crashFolder;
  apptools::GetAppDataCrashDirectory(crashFolder);
  const QString logPath = crashFolder + QStringLiteral("Log.log");
  // A log left by an earlier run would satisfy the existence check further down.
  QFile::remove(logPath);

  // The first run, on a document of its own.
  CFileObject* first = NewStage();
  MakeCurrent(first);
  CDataObject* scene = first->GetScene();
  // Quotes, repeated and outer blanks, backslashes, brackets and commas could all be mistaken for
  // the log's own syntax or be trimmed when it is read back.
  const QString names[] = {
      QStringLiteral("Hand \"L\""),
      QStringLiteral("two  blanks"),
      QString::fromUtf8("\xC3\x89paule \xC3\xBC \xF0\x9F\xA6\xB4"),  // "Épaule ü" and a bone, beyond 16 bits
      QStringLiteral("back\\slash {x}, (y)"),
      QStringLiteral(" edges "),
  };
  Objects objects;
  for (const QString& name : names) objects.push_back(Create(scene, name));
  CDataObject* finger = Create(objects[0], QStringLiteral("Finger \"1\""));

  Select(CActionSelectObjectArray::ActionInfo, {objects[0], objects[2]});
  Edit<float>(scene, "Value", 0.25f);
  Edit<CAtom>(scene, "Tag", CAtom(QString::fromUtf8("Tag \"q\" \xC3\xA9")));
  Edit<QString>(scene, "Label", QString::fromUtf8("line\nbreak \"quoted\" \\ \xE2\x9C\x93"));
  OnObject(CActionToggleHierarchySelection::ActionInfo, objects[0]);  // deselects the hand and its finger
  Edit<int>(scene, "Count", 7);
  OnObject(CActionSelectHierarchy::ActionInfo, objects[0]);
  Edit<unsigned int>(scene, "Mask", 0xABCDu);
  OnObject(CActionDeselectAllControllers::ActionInfo, scene);
  Edit<float>(scene, "Value", 9.f);  // nothing selected: changes nothing, leaves no line
  OnObject(CActionToggleObjectSelection::ActionInfo, objects[4]);
  Select(CActionSelectObjectArray::ActionInfo, {finger, objects[3]});
  Edit<unsigned short>(scene, "Small", static_cast<unsigned short>(77));
  Edit<float, true>(scene, "Value", 1.5f);

  const QByteArray firstBytes = SavedBytes(first);
  const std::vector<QString> firstLines = Manager()->GetLogLines();
  // Six creations, two array selections, four other selection commands and seven edits.
  EXPECT_EQ(firstLines.size(), 19u);  // every command but the edit that changed nothing
  Manager()->WriteActionLog();
  ASSERT_TRUE(QFile::exists(logPath));

  // The replay, into a fresh document that is now the current one.
  CFileObject* second = NewStage();
  MakeCurrent(second);
  // The bytes before the replay are the baseline that shows the replay changed the document at
  // all.
  const QByteArray freshBytes = SavedBytes(second);
  Manager()->PlayLog(logPath);
  EXPECT_EQ(Manager()->GetLogLines(), firstLines);
  const QByteArray secondBytes = SavedBytes(second);
  EXPECT_NE(secondBytes, freshBytes);
  EXPECT_EQ(secondBytes, firstBytes);
  QFile::remove(logPath);
}

}  // namespace
