// The model upload's transfer: a 50 MB FBX file posted by the hosting client (streamed over TLS,
// multipart form) to a loopback stand-in of the service, against `curl -F` posting the same file to
// the same stand-in. The stand-in (tests/support/hosting_mock.py --discard) reads and counts the
// body only, so both sides measure the client's sending over one TLS connection.
#include "app/services/LogProgressManager.h"
#include "online/SketchfabFn.h"

#include <benchmark/benchmark.h>

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

// 50 × 2^20 = 52,428,800 bytes. Both benchmarks derive their bytes per second from this, so the
// file must have exactly this length.
constexpr qint64 kFileBytes = 50ll << 20;

// True only for a program that ended by itself with code 0 within `ms`. A failed start or a
// timeout makes waitForFinished return false, and the exit code means something only after a
// normal exit.
bool Run(const QString& folder, const QString& program, const QStringList& arguments, int ms = 120000) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  return process.waitForFinished(ms) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

// A test authority, the stand-in signed by it, and the 50 MB file; made once per run.
struct Stage {
  // Declared before `service`, so it is destroyed after it: the folder is removed once the process
  // using its files is gone.
  QTemporaryDir dir;
  QProcess service;
  QString address;
  QString file;
  QString ca;
  // Set as the constructor's last step. Every early return leaves it false, and the benchmarks
  // then skip.
  bool ready = false;

  Stage() {
    const QString folder = dir.path();
    QFile extensions(dir.filePath("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) return;
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    extensions.close();
    const QString openssl = QStringLiteral("/usr/bin/openssl");
    // The order matters: the third command signs the second's request with the first's key. File
    // names are relative to `folder`, and the first failure stops the chain.
    if (!Run(folder, openssl,
             {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days",
              "2", "-subj", "/CN=Pomelia Bench CA"}) ||
        !Run(folder, openssl,
             {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
              "/CN=127.0.0.1"}) ||
        !Run(folder, openssl,
             {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
              "-out", "server.pem", "-days", "2", "-extfile", "server.ext"}))
      return;
    ca = dir.filePath("ca.pem");
    QFile replies(dir.filePath("replies.json"));
    if (!replies.open(QIODevice::WriteOnly)) return;
    replies.write(R"({"/v3/models": {"status": 201, "body": "{\"uid\": \"bench\"}"}})");
    replies.close();

    file = dir.filePath("Walker.fbx");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return;
    QByteArray block(1 << 20, '\0');
    // The length is explicit because the header contains zero bytes, at which a plain C string
    // would end.
    out.write("Kaydara FBX Binary  \0\x1a\0", 23);
    // Starts at 23 to count the header. Forty-nine full blocks follow, then a last one cut to
    // 1,048,576 - 23 = 1,048,553 bytes.
    for (qint64 written = 23; written < kFileBytes; written += block.size()) {
      QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
      out.write(block.constData(), std::min<qint64>(block.size(), kFileBytes - written));
    }
    out.close();

    service.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(POM_SOURCE_DIR "/tests/support/hosting_mock.py"), "--cert",
                   dir.filePath("server.pem"), "--key", dir.filePath("server.key"), "--replies",
                   dir.filePath("replies.json"), "--discard"});
    if (!service.waitForStarted(20000)) return;
    QElapsedTimer clock;
    clock.start();
    while (!service.canReadLine() && clock.elapsed() < 20000) service.waitForReadyRead(100);
    // The service prints its port as its first line. After 20 seconds without one, the empty text
    // converts to 0 and the stage stays not ready.
    const int port = service.readLine().trimmed().toInt();
    if (port <= 0) return;
    address = QStringLiteral("https://127.0.0.1:%1").arg(port);
    ready = true;
  }
  ~Stage() {
    service.kill();
    service.waitForFinished(5000);
  }
};

Stage& TheStage() {
  static std::unique_ptr<Stage> stage;
  // A stage that failed to set up is kept too, so the second benchmark skips without trying again.
  if (!stage) {
    // QGuiApplication keeps references to these for its whole life, hence static.
    static int argc = 1;
    static char name[] = "bench_upload";
    static char* argv[] = {name, nullptr};
    // Must precede the application's construction, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
    // The default QSettings constructor finds its store by these two names, so they are set before
    // any benchmark writes the address.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrisko"));
    QCoreApplication::setApplicationName(QStringLiteral("PomeliaBench"));
    stage = std::make_unique<Stage>();
  }
  return *stage;
}

// Takes the model pages the client opens after each upload.
class PageSink : public QObject {
  Q_OBJECT
 public:
  int opened = 0;
 public slots:
  // Called by name through the meta-object, so it must stay a slot with this signature.
  void Open(const QUrl&) { ++opened; }
};

void BM_UploadByClient(benchmark::State& state) {
  Stage& stage = TheStage();
  if (!stage.ready) {
    state.SkipWithError("no stand-in service (openssl, python3)");
    return;
  }
  QSettings().setValue(QStringLiteral("Hosting/SiteAddress"), stage.address);
  CSketchfabFn::_sCertificatFile = stage.ca;
  CSketchfabFn::_sAccessToken = QStringLiteral("bench");
  PageSink pages;
  // Keeps the pages out of the desktop's browser. `pages` is local, so the handler is removed
  // again before returning.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &pages, "Open");
  for (auto _ : state)
    CSketchfabFn::UploadFile(stage.file, QStringLiteral("Walker"), QStringLiteral("0"), QString(), QString(),
                             QStringLiteral("pomelia"), QString(), QStringLiteral("1"), QString(), QString());
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  // Success is judged by the pages opened, one per upload: five iterations need five.
  if (pages.opened != int(state.iterations())) state.SkipWithError("an upload failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_UploadByClient)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_UploadByCurl(benchmark::State& state) {
  Stage& stage = TheStage();
  if (!stage.ready) {
    state.SkipWithError("no stand-in service (openssl, python3)");
    return;
  }
  for (auto _ : state) {
    if (!Run(stage.dir.path(), QStringLiteral("/usr/bin/curl"),
             {"-s", "-o", "/dev/null", "--cacert", stage.ca, "-H", "Authorization: Bearer bench", "-F",
              "source=pomelia", "-F", "modelFile=@" + stage.file, "-F", "name=Walker",
              stage.address + "/v3/models"})) {
      // The error must be set before leaving the timed loop early.
      state.SkipWithError("curl failed (package curl)");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}
// Wall time, because curl's work is done in a child process that this process's CPU time would
// miss.
BENCHMARK(BM_UploadByCurl)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

#include "upload.moc"
