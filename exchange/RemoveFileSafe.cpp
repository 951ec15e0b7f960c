/*
 * Deletes files, folder trees and extracted media through std::filesystem with error codes, so a
 * failed removal is reported or ignored rather than thrown.
 */
#include "exchange/RemoveFileSafe.h"

#include "app/services/LogProgressManager.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace {

void Report(const std::error_code& error, const std::filesystem::path& path) {
  if (!error || error == std::errc::permission_denied || error == std::errc::operation_not_permitted) return;
  CLogProgressManager::Get()->PostLogMessage(
      QStringLiteral("Remove failed with %1").arg(QString::fromStdString(path.string())),
      CLogProgressManager::LogWarning, true);
}

}  // namespace

void RemoveFileSafe(const QString& path) {
  const std::filesystem::path target(QFile::encodeName(path).toStdString());
  std::error_code error;
  // Looks at a link itself, not its target, so a dangling link is still found and removed.
  if (!std::filesystem::exists(std::filesystem::symlink_status(target, error))) return;
  std::filesystem::remove_all(target, error);
  Report(error, target);
}

void RemoveExtractedMedia(const QString& folder, const std::set<QString>& keep, bool existedBefore) {
  const QDir media(folder);
  if (!media.exists()) return;
  const QStringList entries =
      media.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : entries)
    if (!keep.count(entry)) RemoveFileSafe(media.filePath(entry));
  // Listed again because a kept entry or a refused removal may have left something behind.
  if (!existedBefore &&
      media.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty()) {
    const std::filesystem::path target(QFile::encodeName(folder).toStdString());
    std::error_code error;
    // Unlike remove_all, this fails on a folder that has filled up since the listing.
    std::filesystem::remove(target, error);
    Report(error, target);
  }
}
