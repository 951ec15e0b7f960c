#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>

class QNetworkAccessManager;
class QNetworkReply;
class QSettings;
class QUrlQuery;

// The usage analytics client: four kinds of hits, each one HTTPS POST of URL-encoded fields in the
// measurement protocol version 1: the name of every action run through its registration, a
// description of the machine at every start, the version of every loaded scene document, and one
// crash hit at the start that follows a crash. Every hit needs the user's analytics consent
// (CDataProtectionPreferences); none is queued, stored or retried, and no reply is read.
//
// Beside the hits it keeps the user identifier file ("userId.txt" in the public documents
// folder), which gives every hit of this user the same client identifier across starts, and
// writes the machine description "config.txt" that the crash archive carries.
//
// The collector's address is the application setting "Analytics/CollectAddress"; only an https
// address is used, its peer certificate and host name verified. GUI thread only.
class CCustomGoogleAnalytics : public QObject {
  Q_OBJECT

 public:
  static const QString _sTrackingId;
  static const QString _sAddressGoogleAnalytics;  // the Content-Type of every hit
  static const QString _sFileNameId;              // "userId.txt"
  static const QString _sCrashFileName;           // "crashForGoogleAnalytics.txt"
  static const char* const CollectAddressKey;     // "Analytics/CollectAddress"
  static const char* const DefaultCollectAddress;
  // A hit whose reply has not come by then is aborted (ms).
  static constexpr int TransferTimeout = 10000;

  static CCustomGoogleAnalytics* Get();
  static CCustomGoogleAnalytics* GetOrNot() { return _Instance; }
  static void Release();

  // The start of the client at every program start: the machine description file at
  // `configPath`, the user identifier read or created, the machine description hit.
  void Start(const QString& configPath);

  void SendActionInformation(const QString& actionName);
  void SendComputerInformation();
  void SendFileVersionInfo(short year, short package, short minor, short wip);
  // True when the hit was handed to the network (consent given, address usable).
  bool SendCrashReport();

  // The ten lines of the machine description; the file is left alone when it cannot be opened.
  void WriteConfigFile(const QString& path);
  static QString ConfigText();

  bool IsFileExist() const;
  // A new random identifier, kept and written to the user identifier file.
  void WriteUserIdFile();
  // Reads the identifier; a file whose content is no identifier is replaced by a new one.
  void ReadUserIdFile();
  const QUuid& GetClientId() const { return _clientId; }
  static QString UserIdFilePath();

  // The collector address from the setting; empty when it is not an https address.
  static QString CollectAddress();
  // `address` when it is a usable https address, else empty.
  static QString UsableAddress(const QString& address);

  // Machine facts.
  static QString GetPomeliaVersion();
  static QString GetRamInfo();
  static QString GetOsInfo();
  static QString Get32Or64Info();
  static QString GetGpuInfo();
  static QString GetVendorGpuInfo();
  static QString GetOpenGlInfo();
  static QString GetCpuInfo();
  static QString GetCoreNumberInfo();
  static QString GetScreenResolution();
  // Whole gigabytes (10^9 bytes, remainder dropped) of `bytes`.
  static QString RamText(uint64_t bytes);
  // The version word of a GL_VERSION string: up to its first blank, or the whole string.
  static QString OpenGlVersionWord(const QString& version);

  // Hits handed to the network since construction (the replies still pending are counted until
  // they finish).
  int PendingReplies() const { return _pending; }

 public slots:
  void finished(QNetworkReply* reply);

 private:
  CCustomGoogleAnalytics();
  ~CCustomGoogleAnalytics() override;

  void InitQuery(QUrlQuery& query) const;
  bool SendQuery(const QUrlQuery& query);

  // The collector address of a hit: the setting read through the client's own settings object,
  // which sees every change made in this process, checked again only when it changed.
  QString HitAddress();

  static CCustomGoogleAnalytics* _Instance;
  QNetworkAccessManager* _manager = nullptr;
  // Kept open: opening the settings costs more than the rest of a hit.
  QSettings* _settings = nullptr;
  QString _settingRead;
  QString _usableAddress;
  QUuid _clientId;
  int _pending = 0;
};
