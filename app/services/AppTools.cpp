/*
 * Builds the application's folder paths from Qt's standard locations and the executable's folder.
 * Writable folders are entered level by level with EnsureDirectory, which creates what is missing,
 * and FolderPath then turns the result into text. Resource paths only step through existing
 * folders and create nothing.
 */
#include "app/services/AppTools.h"

#include "app/services/internal/ResourcePath.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

namespace {

// The folder path with a trailing separator, in native form.
QString FolderPath(const QDir& dir) {
  QString path = dir.absolutePath();
  // A root folder already ends with a slash and must not get a second one. The test looks for '/'
  // because Qt uses it internally; native separators come last.
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return QDir::toNativeSeparators(path);
}

QDir EnsuredFolder(QStandardPaths::StandardLocation location, const QString& name) {
  QDir dir(QStandardPaths::writableLocation(location));
  EnsureDirectory(dir, name);
  return dir;
}

QDir AppDataFolder() {
  return EnsuredFolder(QStandardPaths::AppDataLocation, QString::fromLatin1(apptools::PomeliaDir));
}

QDir AppDataSubFolder(const QString& name) {
  // The product folder must be entered first, as `name` is resolved relative to it.
  QDir dir = AppDataFolder();
  EnsureDirectory(dir, name);
  return dir;
}

}  // namespace

void EnsureDirectory(QDir& dir, const QString& name) {
  // The result of mkpath is not looked at: if creation failed, the cd below fails too and gives
  // the warning.
  if (!dir.exists(name)) dir.mkpath(name);
  if (!dir.cd(name)) qWarning() << "Cannot go into" << dir.absolutePath() << name;
}

namespace apptools {

void GetAppDataDirectory(QString& path) {
  path = FolderPath(AppDataFolder());
}

void GetAppDataTempDirectory(QString& path) {
  path = FolderPath(AppDataSubFolder(QStringLiteral("Temp")));
}

void GetAppDataCrashDirectory(QString& path) {
  path = FolderPath(AppDataSubFolder(QStringLiteral("Breakpad")));
}

void GetDocumentsDirectory(QString& path) {
  path = FolderPath(EnsuredFolder(QStandardPaths::DocumentsLocation, QString::fromLatin1(PomeliaDir)));
}

void GetPublicDocumentsDirectory(QString& path) {
  GetDocumentsDirectory(path);
}

void GetDazToPomeliaDirectory(QString& path) {
  path = FolderPath(EnsuredFolder(QStandardPaths::DocumentsLocation, QString::fromLatin1(DazToPomeliaDir)));
}

QString GetExePath() {
  return FolderPath(QDir(QCoreApplication::applicationDirPath()));
}

QString GetResourcePath(const QString& name) {
  return ResourcePathBeside(QCoreApplication::applicationDirPath(), name);
}

}  // namespace apptools

QString ResourcePathBeside(const QString& exeFolder, const QString& name) {
  // A failed cd leaves `dir` in place. From /opt/app/bin the file a.png gives
  // /opt/app/Resources/Resource/a.png, or /opt/app/Resources/a.png when the inner folder is
  // missing.
  QDir dir(exeFolder);
  dir.cd(QStringLiteral(".."));
  if (!dir.cd(QStringLiteral("Resources"))) qWarning() << "Resources directory not found";
  if (!dir.cd(QStringLiteral("Resource"))) qWarning() << "Resource directory not found";
  return QDir::toNativeSeparators(dir.absoluteFilePath(name));
}
