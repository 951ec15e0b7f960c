// The analytics client against a collector of the test's own on 127.0.0.1, over TLS with a test
// certificate authority: the fields of every kind of hit as the collector parses them, the client
// identifier across starts, the consent, and collectors that fail in every way.
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionManager.h"
#include "app/services/AppTools.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/VersionNumber.h"
#include "online/CustomGoogleAnalytics.h"
#include "online/DataProtectionPreferences.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/LocalCollector.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

namespace {

using pomtest::CollectedHit;
using pomtest::LocalCollector;
using pomtest::TestCertificates;

// The hook the program installs, kept before any fixture replaces the hooks.
const auto kInstalledActionHook = UserActionHooks().sendActionInformation;

// One authority serves every test of the process. The comma expression in the second static makes
// the trust call run once, on first use, before any caller gets the certificates.
TestCertificates& Certificates() {
  static TestCertificates certificates;
  static const bool trusted = (certificates.TrustInThisProcess(), true);
  (void)trusted;
  return certificates;
}

// The assertion leaves only this helper, so a missing preferences node marks the test as failed
// but the caller carries on.
void SetConsents(bool analytics, bool crash) {
  CDataProtectionPreferences* node = CDataProtectionPreferences::Find();
  ASSERT_NE(node, nullptr);
  SetMemberValue(node, CDataProtectionPreferences::__GoogleAnalyticsUserConsent, analytics);
  SetMemberValue(node, CDataProtectionPreferences::__CrashFolderUserConsent, crash);
}

// Goes into the application's settings, which outlive a test; both fixtures remove the key in
// TearDown().
void SetCollector(const QString& address) {
  QSettings().setValue(QLatin1String(CCustomGoogleAnalytics::CollectAddressKey), address);
}

// Waits by running the event loop, because replies finish through events of this thread; a plain
// sleep would never see them end. The condition is asked once more at the end, so one that comes
// true in the last round still counts.
bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Returns the first match as a pointer into `hits`, valid only while that vector lives unchanged,
// or null when no hit has the category.
const CollectedHit* WithCategory(const QVector<CollectedHit>& hits, const QString& category) {
  for (const CollectedHit& hit : hits)
    if (hit.Field(QStringLiteral("ec")) == category) return &hit;
  return nullptr;
}

// Gives each test a fresh collector, both consents and no stored identifier. The client is not
// started here, so a test can change the consents or the address first.
class Analytics : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Certificates().IsValid()) << "openssl (package openssl) made no test certificates";
    _collector = std::make_unique<LocalCollector>(Certificates());
    ASSERT_TRUE(_collector->IsRunning()) << "the collector did not start (package python3)";
    SetCollector(_collector->Address());
    SetConsents(true, true);
    // Without the file the first Start() has to make an identifier of its own, independent of
    // earlier tests.
    QFile::remove(CCustomGoogleAnalytics::UserIdFilePath());
  }
  void TearDown() override {
    // The client goes first, while the collector still runs: `_collector` is destroyed only after
    // TearDown().
    CCustomGoogleAnalytics::Release();
    QSettings().remove(QLatin1String(CCustomGoogleAnalytics::CollectAddressKey));
  }

  QString ConfigPath() const { return _dir.filePath(QStringLiteral("config.txt")); }

  QTemporaryDir _dir;
  std::unique_ptr<LocalCollector> _collector;
};

// Compares the full list of field names, so a missing, additional or reordered field fails, not
// just a wrong value.
TEST_F(Analytics, EveryKindOfHitCarriesItsFieldsInOrder) {
  CCustomGoogleAnalytics* client = CCustomGoogleAnalytics::Get();
  client->Start(ConfigPath());
  client->SendFileVersionInfo(19, 3, 3, 9);
  client->SendFileVersionInfo(-1, 3, 2, 0);
  EXPECT_TRUE(client->SendCrashReport());
  client->SendActionInformation(QStringLiteral("TestCreate"));
  // Five hits from five calls: Start() sends the machine description, then come two file versions,
  // the crash and the action.
  ASSERT_TRUE(_collector->WaitForHits(5));
  const QVector<CollectedHit> hits = _collector->Hits();
  ASSERT_EQ(hits.size(), 5);

  const QString cid = client->GetClientId().toString();
  EXPECT_FALSE(client->GetClientId().isNull());
  const QStringList common = {"v", "tid", "cid", "t", "ec", "ea"};
  const VersionNumber version = VersionNumber::Current();
  struct Case {
    QString category;
    QStringList further;
  } cases[] = {
      {"ComputerInfo", {"an", "av", "cd1", "cd2", "cd3", "cd4", "cd5", "cd6", "cd7", "cd8", "cd9"}},
      {"VersionOfLoadedFile : 19.3.3.9", {}},
      {"VersionOfLoadedFile : -1.3.2.0", {}},
      {"crash", {"cd10"}},
      {"TestCreate", {}},
  };
  // Hits are looked up by category, so the test does not depend on the order in which they arrive.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category.toStdString());
    const CollectedHit* hit = WithCategory(hits, c.category);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->path, QStringLiteral("/collect"));
    // Despite its name, the constant is compared with the hit's `type`, not with its address.
    EXPECT_EQ(hit->type, CCustomGoogleAnalytics::_sAddressGoogleAnalytics);
    EXPECT_EQ(hit->Names(), common + c.further);
    EXPECT_EQ(hit->Field("v"), QStringLiteral("1"));
    EXPECT_EQ(hit->Field("tid"), QStringLiteral("UA-975318642-7"));
    EXPECT_EQ(hit->Field("cid"), cid);
    EXPECT_EQ(hit->Field("t"), QStringLiteral("event"));
    // Category and action carry the same text in every kind of hit.
    EXPECT_EQ(hit->Field("ea"), c.category);
  }
  const CollectedHit* machine = WithCategory(hits, QStringLiteral("ComputerInfo"));
  EXPECT_EQ(machine->Field("an"), QStringLiteral("Pomelia Version"));
  // The parts go out in the order year, package, minor, wip.
  EXPECT_EQ(machine->Field("av"), QStringLiteral("%1.%2.%3.%4")
                                      .arg(version.year)
                                      .arg(version.package)
                                      .arg(version.minor)
                                      .arg(version.wip));
  // These two values, like the labels checked below, tie the test to a 64-bit Linux machine.
  EXPECT_EQ(machine->Field("cd2"), QStringLiteral("Linux"));
  EXPECT_EQ(machine->Field("cd3"), QStringLiteral("64"));
  EXPECT_EQ(WithCategory(hits, QStringLiteral("crash"))->Field("cd10"), QStringLiteral("crash"));

  // The machine description file was written at the start, ten labelled lines.
  QFile config(ConfigPath());
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(config.readAll()).split(QLatin1Char('\n'));
  const char* labels[] = {"Pomelia version: ", "RAM: ", "OS: Linux", "CPU : ",        "Architecture: 64",
                          "Vendor GPU: ",      "GPU: ", "OpenGL: ",  "Core Number: ", "Screen Resolution: "};
  // Ten lines that each end in a line feed split into eleven parts, the last one empty.
  ASSERT_EQ(lines.size(), 11);
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(lines[i].startsWith(QLatin1String(labels[i]))) << lines[i].toStdString();
  EXPECT_EQ(lines[10], QString());
}

// Each Release() followed by Get() stands for a restart of the program: the new client can know
// the old identifier only from the file.
TEST_F(Analytics, TheClientIdentifierSurvivesARestartAndADamagedFileIsReplaced) {
  CCustomGoogleAnalytics::Get()->Start(ConfigPath());
  const QUuid first = CCustomGoogleAnalytics::Get()->GetClientId();
  ASSERT_FALSE(first.isNull());
  // The client's end drops what it has not sent yet: the first start's hit goes first.
  ASSERT_TRUE(_collector->WaitForHits(1));
  CCustomGoogleAnalytics::Release();
  CCustomGoogleAnalytics::Get()->Start(ConfigPath());
  EXPECT_EQ(CCustomGoogleAnalytics::Get()->GetClientId(), first);
  // The collector counts across both clients, so the second start's hit is number 2.
  ASSERT_TRUE(_collector->WaitForHits(2));
  EXPECT_EQ(_collector->Hits()[0].Field("cid"), first.toString());
  EXPECT_EQ(_collector->Hits()[1].Field("cid"), first.toString());
  CCustomGoogleAnalytics::Release();

  // A file that holds no identifier: a new one replaces it, never the null identifier.
  for (const char* content : {"not an identifier", ""}) {
    SCOPED_TRACE(content);
    QFile file(CCustomGoogleAnalytics::UserIdFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    CCustomGoogleAnalytics::Get()->Start(ConfigPath());
    const QUuid replaced = CCustomGoogleAnalytics::Get()->GetClientId();
    EXPECT_FALSE(replaced.isNull());
    // Differs from the first identifier, so the new client did not carry the old one over from
    // memory.
    EXPECT_NE(replaced, first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the identifier's text and nothing else, not even a line end.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), replaced.toString());
    file.close();
    // Ends this client so that the next round creates one that reads the newly damaged file.
    CCustomGoogleAnalytics::Release();
  }
}

// The refusal is checked twice: at once, by return value and pending count, and later by what the
// collector received.
TEST_F(Analytics, WithoutConsentNoHitOfAnyKindLeaves) {
  SetConsents(false, false);
  CCustomGoogleAnalytics* client = CCustomGoogleAnalytics::Get();
  client->Start(ConfigPath());
  client->SendFileVersionInfo(19, 3, 3, 9);
  EXPECT_FALSE(client->SendCrashReport());
  client->SendActionInformation(QStringLiteral("TestCreate"));
  // Zero right after the calls means that no request was even begun.
  EXPECT_EQ(client->PendingReplies(), 0);
  // Consent given: the next hit goes, and it is the only one the collector ever saw.
  SetConsents(true, false);
  // Proves that the path to the collector works; without this hit, the silence before it could
  // come from a broken connection.
  client->SendActionInformation(QStringLiteral("Probe"));
  ASSERT_TRUE(_collector->WaitForHits(1));
  // Waits for all replies before counting, so that a stray second hit is not missed by counting
  // too early.
  ASSERT_TRUE(WaitUntil([&] { return client->PendingReplies() == 0; }));
  ASSERT_EQ(_collector->Hits().size(), 1);
  EXPECT_EQ(_collector->Hits()[0].Field("ea"), QStringLiteral("Probe"));
  // The file the crash archive carries is still written.
  EXPECT_TRUE(QFile::exists(ConfigPath()));
}

// The fixture has given both consents, so a refused report here can only come from the address:
// plain HTTP, another scheme, no host, or nothing set.
TEST_F(Analytics, OnlyAnHttpsCollectorIsUsed) {
  for (const char* address :
       {"http://127.0.0.1:9/collect", "ftp://127.0.0.1/collect", "https:///collect", ""}) {
    SCOPED_TRACE(address);
    SetCollector(QString::fromUtf8(address));
    EXPECT_EQ(CCustomGoogleAnalytics::CollectAddress(), QString());
    EXPECT_FALSE(CCustomGoogleAnalytics::Get()->SendCrashReport());
  }
  // The counterpart: a proper HTTPS address comes back unchanged.
  SetCollector(_collector->Address());
  EXPECT_EQ(CCustomGoogleAnalytics::CollectAddress(), _collector->Address());
}

// A collector that is down, fails, stalls or shows a certificate of another authority: the hit is
// handed over at once, its reply is freed when it ends or when the client goes.
TEST_F(Analytics, FailingCollectorsNeitherBlockNorLeak) {
  // A second authority that is never added to the trusted ones, so certificates it issues must be
  // refused.
  TestCertificates stranger;
  ASSERT_TRUE(stranger.IsValid());
  QTcpServer closed;
  // Listening briefly obtains a port number that was free; after close() nothing answers there.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString downAddress = QStringLiteral("https://127.0.0.1:%1/collect").arg(closed.serverPort());
  closed.close();

  LocalCollector failing(Certificates(), LocalCollector::Mode::Error);
  LocalCollector stalling(Certificates(), LocalCollector::Mode::Stall);
  LocalCollector untrusted(stranger);
  ASSERT_TRUE(failing.IsRunning() && stalling.IsRunning() && untrusted.IsRunning());
  struct Case {
    const char* what;
    QString address;
    LocalCollector* collector;  // the collector that must have seen the hit, when any
  } cases[] = {
      {"down", downAddress, nullptr},
      {"answering 500", failing.Address(), &failing},
      {"another authority", untrusted.Address(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCollector(c.address);
    CCustomGoogleAnalytics* client = CCustomGoogleAnalytics::Get();
    EXPECT_TRUE(client->SendCrashReport());
    // No events have run since the call, so the reply cannot have ended yet. The client is the
    // same in every round, so the count is 1 only because the round before drained to 0.
    EXPECT_EQ(client->PendingReplies(), 1);
    // A reply that fails must leave the count just like one that succeeds, whether by refused
    // connection, status 500 or failed handshake.
    EXPECT_TRUE(WaitUntil([&] { return client->PendingReplies() == 0; }));
    if (c.collector) {
      EXPECT_EQ(c.collector->Hits().size(), 1);
    }
  }
  EXPECT_TRUE(untrusted.Hits().isEmpty()) << "a peer of another authority received the hit";

  // A collector that never answers: the hit is out, the reply is pending until the client goes.
  SetCollector(stalling.Address());
  EXPECT_TRUE(CCustomGoogleAnalytics::Get()->SendCrashReport());
  // The stalling collector records the hit before it falls silent, so the request is known to have
  // left.
  ASSERT_TRUE(stalling.WaitForHits(1));
  EXPECT_EQ(CCustomGoogleAnalytics::Get()->PendingReplies(), 1);
  // Ends the client with a reply still open. TearDown() calls Release() again, so a second call
  // must be harmless.
  CCustomGoogleAnalytics::Release();
}

// Actions report through their registration: a command run without parameters (button, shortcut)
// sends one hit; a command run by a caller with its parameters sends none.
class AnalyticsOfActions : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    ASSERT_TRUE(Certificates().IsValid());
    _collector = std::make_unique<LocalCollector>(Certificates());
    ASSERT_TRUE(_collector->IsRunning());
    SetCollector(_collector->Address());
    SetConsents(true, true);
    ASSERT_NE(kInstalledActionHook, nullptr) << "the program installs no action hook";
    // Put in after ActionTest::SetUp(), so that the hook of the program, not one of the test
    // support, is in force when the commands run.
    UserActionHooks().sendActionInformation = kInstalledActionHook;
  }
  void TearDown() override {
    CCustomGoogleAnalytics::Release();
    QSettings().remove(QLatin1String(CCustomGoogleAnalytics::CollectAddressKey));
    // The base goes last, in reverse order of the setup.
    ActionTest::TearDown();
  }
  std::unique_ptr<LocalCollector> _collector;
};

// GetOrNot() looks the client up without creating it, while Get() creates it. The first command
// therefore runs with no client, and its hook must neither send nor create one.
TEST_F(AnalyticsOfActions, OneHitPerCommandRunWithoutParameters) {
  // Before the program started the client, commands send nothing.
  ASSERT_EQ(CCustomGoogleAnalytics::GetOrNot(), nullptr);
  CUserActionManager* manager = CUserActionManager::Get();
  EXPECT_TRUE(manager->ExecuteActionSelf(CActionTestCreate::ActionInfo.GetAtom()));
  EXPECT_EQ(CCustomGoogleAnalytics::GetOrNot(), nullptr);

  CCustomGoogleAnalytics* client = CCustomGoogleAnalytics::Get();
  EXPECT_TRUE(manager->ExecuteActionSelf(CActionTestCreate::ActionInfo.GetAtom()));
  EXPECT_TRUE(manager->ExecuteActionSelf(CActionTestCreate::ActionInfo.GetAtom()));
  // The third command after the client's creation gets its parameters from the caller, so of the
  // three only the first two may report.
  Run(CActionTestCreate::ActionInfo,
      CParamList(2, new CParameterDirect<CDataObject*>(static_cast<CDataObject*>(_document)),
                 new CParameterDirect<QString>("Made")));
  ASSERT_TRUE(_collector->WaitForHits(2));
  // Lets pending replies finish before the count, so an unwanted third hit would show.
  ASSERT_TRUE(WaitUntil([&] { return client->PendingReplies() == 0; }));
  ASSERT_EQ(_collector->Hits().size(), 2);
  for (const CollectedHit& hit : _collector->Hits()) {
    EXPECT_EQ(hit.Field("ec"), QStringLiteral("TestCreate"));
    EXPECT_EQ(hit.Field("ea"), QStringLiteral("TestCreate"));
  }
}

}  // namespace
