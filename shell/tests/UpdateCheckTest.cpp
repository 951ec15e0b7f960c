/*
 * Exercises the update check from the bottom up: first the parsing of a version text and the
 * comparison of versions, then the HTTP request with its failures and timeout, and at last the
 * whole check. The requests go to a local server whose answer each test sets beforehand, apart
 * from one sent to a closed port. The full-flow tests share a fixture that points the version
 * address setting at that server and counts update messages through a replaced shell hook.
 * Ordinary message boxes are recorded and have to be taken by the test that caused them.
 */
#include "shell/UpdateCheck.h"

#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/services/AppShellHooks.h"
#include "app/services/HttpRequesterPomelia.h"
#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ShownMessageBoxes.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSettings>

#include <climits>
#include <vector>

namespace {

using pomtest::LocalHttpServer;

TEST(UpdateCheck, VersionTextsAreParsedOrRefused) {
  struct Case {
    const char* text;
    bool ok;
    int year, package, minor;
  };
  // An empty year counts as 0, even after a minus sign, so "-.3.2" gives 0, 3, 2. An empty
  // package, as in "20..14", refuses the whole text.
  const Case cases[] = {
      {"20.3.14", true, 20, 3, 14},
      {"20.3.14\n", true, 20, 3, 14},  // one final line feed is allowed
      {".3.14", true, 0, 3, 14},       // the year may be empty
      {"-1.3.2", true, -1, 3, 2},
      {"-.3.2", true, 0, 3, 2},
      {"2147483647.0.-2147483648", true, INT_MAX, 0, INT_MIN},
      {"20.3.14\r\n", false, 0, 0, 0},
      {"20.3.14\n\n", false, 0, 0, 0},
      {"20.3", false, 0, 0, 0},
      {"20.3.14.1", false, 0, 0, 0},
      {"20..14", false, 0, 0, 0},
      {" 20.3.14", false, 0, 0, 0},
      {"v20.3.14", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"<html>20.3.14</html>", false, 0, 0, 0},
      {"99999999999.3.14", false, 0, 0, 0},  // beyond 32 bits: refused, never wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // 777 is the expected value of no case, so an output written during a refused parse shows up.
    int year = 777, package = 777, minor = 777;
    EXPECT_EQ(
        CHttpRequesterPomelia::RetrieveServerVersionNumber(QString::fromUtf8(c.text), year, package, minor),
        c.ok);
    if (c.ok) {
      EXPECT_EQ(year, c.year);
      EXPECT_EQ(package, c.package);
      EXPECT_EQ(minor, c.minor);
    } else {
      EXPECT_EQ(year, 777) << "outputs are written only on success";
      EXPECT_EQ(package, 777);
      EXPECT_EQ(minor, 777);
    }
  }
}

// The first field that differs decides. 20.2.999 is not newer than 20.3.13, because package 2 is
// below 3 and the minor number no longer counts.
TEST(UpdateCheck, NewerMeansGreaterYearThenPackageThenMinor) {
  struct Case {
    int year, package, minor;
    bool newer;
  };
  // The running program is 20.3.13.
  const Case cases[] = {{20, 3, 14, true}, {20, 3, 13, false}, {21, 0, 0, true},
                        {20, 4, 0, true},  {19, 9, 99, false}, {20, 2, 999, false},
                        {0, 3, 14, false}, {-1, 3, 2, false},  {20, 3, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "." << c.package << "." << c.minor);
    EXPECT_EQ(apptools::IsNewerVersion(c.year, c.package, c.minor), c.newer);
  }
  // The first three numbers are the candidate, the last three the version it is compared with.
  // Compared as unsigned, a year of -1 would be the largest possible and both results would flip.
  EXPECT_FALSE(apptools::IsStrictlyNewerVersion(-1, 0, 0, 0, 0, 0)) << "signed comparison";
  EXPECT_TRUE(apptools::IsStrictlyNewerVersion(0, 0, 0, -1, 9, 9));
}

TEST(UpdateCheck, RequesterNeedsStatus200AndGivesTheBodyUpToItsFirstZeroByte) {
  LocalHttpServer server;
  CHttpRequester requester;

  // The explicit length of 16 (7 characters, the zero byte, 8 more) keeps the part after the zero;
  // without it QByteArray would stop there itself and the test would prove nothing.
  server.Answer(200, QByteArray("20.3.14\0trailing", 16));
  QString text = "unchanged";
  EXPECT_TRUE(requester.OpenUrlAndRetrieveBuffer(server.Url(), text));
  EXPECT_EQ(text, "20.3.14");

  for (int status : {301, 404, 500}) {
    SCOPED_TRACE(status);
    // The body is a valid version each time, so only the status can make the request fail.
    server.Answer(status, "20.3.14");
    text = "unchanged";
    EXPECT_FALSE(requester.OpenUrlAndRetrieveBuffer(server.Url(), text));
    EXPECT_EQ(text, "unchanged");
  }
  // One request for status 200 and one for each of the three others; following the 301 would add
  // to the count.
  EXPECT_EQ(server.Requests(), 4) << "a redirection is not followed";
}

TEST(UpdateCheck, RequestToASilentOrClosedServerFailsWithinItsTimeout) {
  LocalHttpServer server;
  server.NeverAnswer();
  CHttpRequester requester;
  EXPECT_EQ(requester.GetTimeout(), CHttpRequester::DefaultTimeout);
  requester.SetTimeout(300);
  QString text = "unchanged";
  EXPECT_FALSE(requester.OpenUrlAndRetrieveBuffer(server.Url(), text));
  EXPECT_EQ(text, "unchanged");
  // The server counts the request though it never answers; a retry after the timeout would make
  // this 2.
  EXPECT_EQ(server.Requests(), 1);

  // Nothing listens on port 1.
  EXPECT_FALSE(requester.OpenUrlAndRetrieveBuffer("http://127.0.0.1:1/version.txt", text));
  EXPECT_EQ(text, "unchanged");
}

// The whole check against the local server, with the messages recorded instead of shown.
class UpdateCheckFlow : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }

  void SetUp() override {
    QSettings().setValue("Updates/VersionTextAddress", _server.Url());
    s_updateMessages = 0;
    _savedShellHooks = AppShellHooks();
    // Only this hook is replaced. The lambda captures nothing, which is why the counter is a
    // static member and has to be zeroed for each test.
    AppShellHooks().showUpdateMessage = [] { ++s_updateMessages; };
    General()->DoUpdateMemberValue(CGeneralPreferences::__SkipUpdateWindow);
  }

  void TearDown() override {
    AppShellHooks() = _savedShellHooks;
    // Taking the boxes also empties the record, so a test that expects some must take them before
    // it ends.
    EXPECT_TRUE(pomtest::TakeShownMessageBoxes().empty()) << "a message box the test did not check";
    QSettings().remove("Updates/VersionTextAddress");
  }

  static CGeneralPreferences* General() { return CPreferences::Get()->GetPrefNode<CGeneralPreferences>(); }

  // The user skipped `skipped` (the server version recorded when the box was ticked).
  void SkipVersion(const QByteArray& skipped) {
    // The answer is set before the box is ticked, because ticking records the version the server
    // gives at that moment.
    _server.Answer(200, skipped);
    SetMemberValue(General(), CGeneralPreferences::__SkipUpdateWindow, false);
    SetMemberValue(General(), CGeneralPreferences::__SkipUpdateWindow, true);
  }

  LocalHttpServer _server;
  CAppShellHooks _savedShellHooks;
  static int s_updateMessages;
};

int UpdateCheckFlow::s_updateMessages = 0;

TEST_F(UpdateCheckFlow, NewerUpToDateAndFailedChecksTellWhatTheyShould) {
  struct Case {
    int status;
    const char* body;
    bool silent;
    int updateMessages;
    uint32_t text;  // the message shown, 0 for none
  };
  // Failed requests and unreadable texts give 1016, and a readable version that is not newer gives
  // 1018, both only when the check is not silent. ".3.14" reads as 0.3.14, hence 1018 and not
  // 1016.
  const Case cases[] = {
      {200, "20.3.14", true, 1, 0},         {200, "20.3.14", false, 1, 0},
      {200, "21.0.0\n", true, 1, 0},        {200, "20.3.13", true, 0, 0},
      {200, "20.3.13", false, 0, 1018},     {200, "19.9.99", false, 0, 1018},
      {200, ".3.14", false, 0, 1018},       {404, "20.3.14", true, 0, 0},
      {404, "20.3.14", false, 0, 1016},     {301, "20.3.14", false, 0, 1016},
      {200, "20.3.14\r\n", false, 0, 1016}, {200, "garbage", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.body << (c.silent ? " silent" : " manual"));
    s_updateMessages = 0;
    // A skip still set would silence the check and hide what this case should show.
    SetMemberValue(General(), CGeneralPreferences::__SkipUpdateWindow, false);
    _server.Answer(c.status, c.body);
    apptools::CheckForUpdates(c.silent);
    EXPECT_EQ(s_updateMessages, c.updateMessages);
    const std::vector<QString> messages = pomtest::TakeShownMessageBoxes();
    if (c.text == 0) {
      EXPECT_TRUE(messages.empty());
    } else {
      EXPECT_EQ(messages, std::vector<QString>{QString(CLocalString(c.text))});
    }
  }
}

TEST_F(UpdateCheckFlow, ASkippedVersionStaysQuietUntilTheServerHasANewerOne) {
  SkipVersion("20.3.14");
  ASSERT_TRUE(General()->GetSkipUpdateWindow());
  EXPECT_EQ(General()->GetServerYearVersion(), 20);
  EXPECT_EQ(General()->GetServerPackageVersion(), 3);
  EXPECT_EQ(General()->GetServerMinorVersion(), 14);

  // Same server version: nothing, also on the user's command.
  apptools::CheckForUpdates(true);
  // Without the skip this manual check would show the update message, as 20.3.14 is newer than the
  // running 20.3.13.
  apptools::CheckForUpdates(false);
  EXPECT_EQ(s_updateMessages, 0);
  EXPECT_TRUE(pomtest::TakeShownMessageBoxes().empty());
  EXPECT_TRUE(General()->GetSkipUpdateWindow());

  // A newer one: the message again, and the skip is cleared (recording the new server version).
  _server.Answer(200, "20.3.15");
  apptools::CheckForUpdates(true);
  EXPECT_EQ(s_updateMessages, 1);
  EXPECT_FALSE(General()->GetSkipUpdateWindow());
  EXPECT_EQ(General()->GetServerMinorVersion(), 15);
}

}  // namespace
