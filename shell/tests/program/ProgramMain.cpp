// Main of the program tests: the real application object started as the program starts it (splash
// screen, main window with its OpenGL host, post-initialisation with a new document), then the
// tests, then the program's own shutdown. Like the common test main, the process gets a private
// home folder and keeps the OpenGL drivers loaded until exit.
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "online/CustomGoogleAnalytics.h"
#include "online/DataProtectionPreferences.h"
#include "shell/PomeliaApp.h"
#include "shell/tests/program/CrashChild.h"
#include "tests/support/GLDrivers.h"
#include "tests/support/LocalCollector.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>

namespace pomtest {
void SetTestHome(const QString& home);
}

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libqoffscreen\nleak:libqxcb\nleak:QScreen\nleak:QWindowSystemInterface\nleak:libfontconfig\n"
         "leak:libdbus\nleak:libX11\nleak:libxcb\nleak:libGLX_mesa\nleak:libgallium\nleak:swrast_dri\n"
         "leak:libQt5XcbQpa\nleak:QGuiApplicationPrivate::createPlatformIntegration\n";
}

namespace {

class KeepGLDrivers : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { pomtest::KeepGLDriversLoaded(); }
  void OnTestProgramEnd(const testing::UnitTest&) override { pomtest::KeepGLDriversLoaded(); }
};

// ms; a guard against a hang: a sanitizer build starting on a loaded machine is slow.
constexpr int kStartDeadline = 180000;

// The surface format the program's entry sets before it makes the application object.
void SetProgramSurfaceFormat() {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setDepthBufferSize(16);
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setAlphaBufferSize(0);
  format.setStencilBufferSize(0);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setOption(QSurfaceFormat::DeprecatedFunctions);
  format.setColorSpace(QSurfaceFormat::sRGBColorSpace);
  format.setSamples(0);
  QSurfaceFormat::setDefaultFormat(format);
}

// A user who has started the program before: no welcome window, no data notice, no update check
// (the tests run without a network), and no consent to analytics or crash reports unless
// `consents` (the crash child's run): the crash handler stays out of the tests' way, and the
// collector address is a local port where nothing listens.
void WriteReturningUserPreferences(bool consents) {
  CDataObjectContentRegManager::FinalizeAll();
  CDataProtectionPreferences* consent = CPreferences::Get()->GetPrefNode<CDataProtectionPreferences>();
  SetMemberValue(consent, CDataProtectionPreferences::__GoogleAnalyticsUserConsent, consents);
  SetMemberValue(consent, CDataProtectionPreferences::__CrashFolderUserConsent, consents);
  const QByteArray collector = qgetenv(pomtest::crashchild::CollectorVariable);
  QSettings().setValue(
      QLatin1String(CCustomGoogleAnalytics::CollectAddressKey),
      collector.isEmpty() ? QStringLiteral("https://127.0.0.1:9/collect") : QString::fromUtf8(collector));
  CGeneralPreferences* general = CPreferences::Get()->GetPrefNode<CGeneralPreferences>();
  SetMemberValue(general, CGeneralPreferences::__SkipWelcomeWindow, true);
  SetMemberValue(general, CGeneralPreferences::__SkipUserDataConsentMsgBox, true);
  SetMemberValue(general, CGeneralPreferences::__AutoCheckUpdates, false);
  SetMemberValue(general, CGeneralPreferences::__PomeliaUsageWitness, int32_t(1));
  CPreferences::Get()->SavePreferences();
  CPreferences::Release();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  // The crash child of the crash session runs in the home folder its parent gives it.
  const QByteArray childMode = qgetenv(pomtest::crashchild::ModeVariable);
  QTemporaryDir home(QDir::tempPath() + "/pomelia-test-XXXXXX");
  const QByteArray h =
      childMode.isEmpty() ? home.path().toUtf8() : qgetenv(pomtest::crashchild::HomeVariable);
  setenv("HOME", h.constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
  setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
  setenv("XDG_DOCUMENTS_DIR", (h + "/Documents").constData(), 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  pomtest::SetTestHome(QString::fromUtf8(h));
  testing::UnitTest::GetInstance()->listeners().Append(new KeepGLDrivers);

  QCoreApplication::setOrganizationName(QStringLiteral("Veltrisko"));
  QCoreApplication::setApplicationName(QStringLiteral("Pomelia"));
  SetProgramSurfaceFormat();
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  WriteReturningUserPreferences(!childMode.isEmpty());
  const QByteArray authority = qgetenv(pomtest::crashchild::AuthorityVariable);
  if (!authority.isEmpty()) pomtest::TrustAuthority(QString::fromUtf8(authority));

  // The program name only: arguments would be files to open.
  int programArgc = 1;
  PomeliaApp app(programArgc, argv);
  QElapsedTimer clock;
  clock.start();
  while (!app.IsInitialized() && clock.elapsed() < kStartDeadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!app.IsInitialized()) {
    std::cerr << "the program did not finish starting\n";
    return 1;
  }
  if (!childMode.isEmpty()) return pomtest::crashchild::Run(childMode);
  return RUN_ALL_TESTS();
}
