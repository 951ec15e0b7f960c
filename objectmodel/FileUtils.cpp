/*
 * Computes relative paths by comparing normalised path elements, and moves whole files between
 * disk and byte vectors, reporting failure through the bool result.
 */
#include "objectmodel/FileUtils.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <QFile>
#include <QString>

std::string make_relative(const std::string& fromPath, const std::string& toPath) {
  // Normalised, so that "." and ".." inside either path do not count as folders to climb.
  const boost::filesystem::path from = boost::filesystem::absolute(fromPath).lexically_normal();
  const boost::filesystem::path to = boost::filesystem::absolute(toPath).lexically_normal();
  auto fromIt = from.begin();
  auto toIt = to.begin();
  // Skips the shared leading folders. For "/a/b/c" and "/a/d/e.png" it stops at "b" against "d",
  // so the loops below add ".." for "b" and "c", then "d/e.png".
  while (fromIt != from.end() && toIt != to.end() && *fromIt == *toIt) {
    ++fromIt;
    ++toIt;
  }
  boost::filesystem::path result;
  for (; fromIt != from.end(); ++fromIt)
    if (*fromIt != ".") result /= "..";
  for (; toIt != to.end(); ++toIt) result /= *toIt;
  return result.generic_string();
}

namespace fs {

bool BruteReadFile(const QString& path, std::vector<unsigned char>& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  if (size < 0) return false;
  // Filled apart from the caller's vector and swapped in only after a complete read, so a short
  // read leaves bytes unchanged.
  std::vector<unsigned char> content(static_cast<size_t>(size));
  if (size > 0 && file.read(reinterpret_cast<char*>(content.data()), size) != size) return false;
  bytes.swap(content);
  return true;
}

bool BruteSaveFile(const QString& path, const std::vector<unsigned char>& bytes) {
  QFile file(path);
  // Truncate empties an existing file on opening, so a false returned after this point does not
  // mean the old content is still there.
  if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) return false;
  const qint64 size = qint64(bytes.size());
  if (size > 0 && file.write(reinterpret_cast<const char*>(bytes.data()), size) != size) return false;
  // Closing flushes Qt's buffer; a failure there (a full disk) shows in the file's error.
  if (!file.flush()) return false;
  file.close();
  return file.error() == QFileDevice::NoError;
}

}  // namespace fs
