/*
 * Cuts document names into file name, folder, stem and suffix, and builds the autosave base names
 * from those parts. The work is done on the text alone, without asking the disk whether a file
 * exists. SplitFileName is the shared first step, so a dot in a folder name is not mistaken for
 * the start of a suffix.
 */
#include "app/workspace/WorkspacePaths.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <set>

namespace workspacepaths {

namespace {

// The text after the last dot of the file name (not of a folder name), or empty.
QString Suffix(const QString& path) {
  QString fileName;
  QString folder;
  SplitFileName(path, fileName, folder);
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : fileName.mid(dot + 1);
}

}  // namespace

bool HasSuffix(const QString& path, const QString& suffix) {
  return Suffix(path).compare(suffix, Qt::CaseInsensitive) == 0;
}

QString ForceExtension(const QString& path, const QString& extension) {
  return HasSuffix(path, extension) ? path : path + QLatin1Char('.') + extension;
}

QString ParentFolder(const QString& path) {
  // A bare "x.pom" gives "./", because QFileInfo reports "." as the path of a name without a
  // folder.
  QString folder = QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).path();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

void SplitFileName(const QString& name, QString& fileName, QString& folder) {
  const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  fileName = name.mid(cut + 1);
  folder = cut < 0 ? QString() : name.left(cut);
}

QString FileStem(const QString& name) {
  QString fileName;
  QString folder;
  SplitFileName(name, fileName, folder);
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  // A dot at position 0 does not count as an extension: ".pom" stays ".pom" instead of leaving an
  // empty stem.
  return dot <= 0 ? fileName : fileName.left(dot);
}

std::vector<QString> AutoSaveBaseNames(const std::vector<AutoSaveDocument>& documents) {
  std::vector<QString> names;
  std::set<QString> taken;
  for (const AutoSaveDocument& document : documents) {
    QString base;
    if (document.untitled) {
      base = document.name;
    } else {
      QString folder;
      SplitFileName(document.name, base, folder);
      if (base.endsWith(QLatin1String(".pom"), Qt::CaseInsensitive)) base.chop(4);
    }
    if (taken.count(base)) {
      // With /a/Hero.pom and /b/Hero.pom in that order, the first keeps "Hero" and the second gets
      // "Hero_" plus the digits. The hash covers the full name, so the digits do not change from
      // one call to the next.
      const QByteArray hash =
          QCryptographicHash::hash(document.name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
      const QString stem = base + QLatin1Char('_') + QString::fromLatin1(hash);
      base = stem;
      // Two names of one hash (or a file already named so) still get slots of their own.
      for (int n = 2; taken.count(base); ++n) base = stem + QLatin1Char('_') + QString::number(n);
    }
    taken.insert(base);
    names.push_back(base);
  }
  return names;
}

}  // namespace workspacepaths
