#pragma once
// The client of the Sketchfab model-hosting service: signs the user in with the OAuth 2.0 password
// grant, asks for the signed-in account's name, and exports the current scene to a temporary FBX
// file that it uploads as a new model. A class of static operations and data only.
//
// Every request is HTTPS over Qt Network and runs to its end before the call returns, on the GUI
// thread, which ignores user input meanwhile. The peer's certificate and host name are verified
// against a certificate bundle: "ca-bundle.crt" beside the program when there is one, else the
// system's bundle (ca-certificates); without a bundle no request is made. A request that has not
// connected within ConnectLimitMs, or that moves fewer than one byte a second over StallLimitMs, is
// stopped and fails. No operation throws; the user is told what happened through the log line.
//
// The service's site, its API host and the application's client identifier are the settings
// "Hosting/SiteAddress", "Hosting/ApiAddress" and "Hosting/ClientId". The user name is kept in the
// setting "Hosting/UserName", the password only in the desktop's keyring (HostingKeyring.h).

#include <QString>

class CSketchfabFn {
 public:
  CSketchfabFn() = delete;

  static const char* const DefaultSiteAddress;
  static const char* const DefaultApiAddress;
  static const char* const DefaultClientId;
  static const char* const SiteAddressKey;  // "Hosting/SiteAddress"
  static const char* const ApiAddressKey;   // "Hosting/ApiAddress"
  static const char* const ClientIdKey;     // "Hosting/ClientId"
  static const char* const UserNameKey;     // "Hosting/UserName"

  // User name of the signed-in or remembered account.
  static QString _sUsername;
  // That account's password, only between reading it from the keyring and the token request that
  // sends it; wiped afterwards.
  static QString _sPassword;
  // Account name given by the account query, shown by the upload dialog.
  static QString _sAccountName;
  // Bearer token of the last successful sign-in, held in memory only.
  static QString _sAccessToken;
  // Certificate bundle (PEM) that verifies the service; empty: DefaultCertificateBundle().
  static QString _sCertificatFile;
  // Time limits of every request, in milliseconds.
  static int ConnectLimitMs;
  static int StallLimitMs;

  // The addresses, from the settings (without a trailing "/").
  static QString SiteAddress();
  static QString ApiAddress();
  static QString ClientId();
  static QString TokenUrl();        // site + "/oauth2/token/"
  static QString ModelUploadUrl();  // site + "/v3/models"
  static QString ModelViewerUrl();  // site + "/models/"
  static QString AccountInfoUrl();  // API host + "/v3/me"
  static QString SignUpUrl();       // site + "/signup"
  // "ca-bundle.crt" in the program's folder when it exists, else the system bundle.
  static QString DefaultCertificateBundle();
  // The temporary upload file: the application's temporary folder, the current document's name
  // stem ("Scene" for a document never saved) and ".fbx".
  static QString TemporaryUploadPath();

  // Requests a token with `user` and `password` (form-URL-encoded with the client identifier).
  // True when the service granted one: the token and the user name are kept, the password goes to
  // the keyring (a warning when no keyring keeps it) and is wiped from _sPassword. Failures post
  // 1000 (or 1002) and 1001 and leave the kept values as they were.
  static bool OAuthAuthorization(const QString& user, const QString& password);
  // Asks for the account behind the token; true when its name was obtained (_sAccountName).
  // Failures post 1004 or 1005.
  static bool GetSketchfabAccountData();
  // Exports the current scene to TemporaryUploadPath() (deleted first; one binary FBX file with its
  // media embedded, through the FBX export command) and uploads it with the
  // given texts as the form's parts; an empty text leaves its part out, "password" is sent only
  // with private flag "1". Success posts 999 and opens the model's page in the browser; failure
  // posts 998 with the service's reply, or with the reason when the export wrote no file (nothing
  // is sent then).
  static void UploadModel(const QString& name, const QString& privateFlag, const QString& password,
                          const QString& license, const QString& tags, const QString& categories,
                          const QString& isPublished, const QString& description, const QString& options);

  // The upload of an exported file `path` with the texts of UploadModel: the request, 999 and the
  // model's page, or 998.
  static void UploadFile(const QString& path, const QString& name, const QString& privateFlag,
                         const QString& password, const QString& license, const QString& tags,
                         const QString& categories, const QString& isPublished, const QString& description,
                         const QString& options);

  // True when a user name and a password are at hand: in memory, or the remembered user name with
  // its password from the keyring.
  static bool HaveClientCredentials();
  // Reads the remembered user name and its password from the keyring into _sUsername and
  // _sPassword; false (nothing changed) when either is missing or no keyring answers.
  static bool RetrieveSketchfabDataFromHD();
  // Remembers _sUsername in the settings and _sPassword in the keyring (the entry of the user is
  // removed when the password is empty); false when the keyring did not keep it.
  static bool StoreOnHD();
  // Forgets the user name, password and account name (not the token), in memory, in the settings
  // and in the keyring; true when the keyring answered.
  static bool EraseClientCredentials();
};
