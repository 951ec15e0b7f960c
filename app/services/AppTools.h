#pragma once

class QDir;
class QString;

// The folders the application reads and writes on its own. Every folder path ends with a
// separator, so callers append file names directly. Writable folders are created on first use;
// nothing is cached, each call looks the folder up again. No function fails toward its caller: a
// folder that cannot be created or entered gives a warning on the Qt debug stream and the path of
// the folder reached so far, so that the caller's later file operation fails instead.
namespace apptools {

// The product folder, inside the application data location and inside the documents.
inline constexpr char PomeliaDir[] = "pomelia";
// The folder inside the documents where DAZ software leaves files for import.
inline constexpr char DazToPomeliaDir[] = "DazToPomelia";

// <application data location>/pomelia/
void GetAppDataDirectory(QString& path);
// <application data folder>/Temp/ (emptied at every start).
void GetAppDataTempDirectory(QString& path);
// <application data folder>/Breakpad/ (action log and crash reports).
void GetAppDataCrashDirectory(QString& path);
// <documents location>/pomelia/
void GetDocumentsDirectory(QString& path);
// The folder of shared documents; on this platform the same folder as GetDocumentsDirectory.
void GetPublicDocumentsDirectory(QString& path);
// <documents location>/DazToPomelia/
void GetDazToPomeliaDirectory(QString& path);

// The executable's folder. Needs the application object.
QString GetExePath();
// Absolute path of the file `name` in <executable's folder>/../Resources/Resource (no trailing
// separator; whether the file exists is not checked). A missing "Resources" or "Resource" folder is
// warned about and skipped, so the path then lies in the folder reached.
QString GetResourcePath(const QString& name);

}  // namespace apptools

// Moves `dir` into its sub-folder `name`, creating it (with any missing parents) when it does not
// exist. When that fails, warns "Cannot go into" with both names and leaves `dir` where it was.
void EnsureDirectory(QDir& dir, const QString& name);
