#pragma once

#include <QString>

#include <vector>

// File-name rules of the workspace, as plain functions of their inputs. Suffixes and extensions are
// compared without regard to case everywhere: "Scene.POM" is a scene document like "Scene.pom".
namespace workspacepaths {

// Whether the suffix of the file name (the text after its last dot) equals `suffix`, in any case.
bool HasSuffix(const QString& path, const QString& suffix);
// `path` with "." + `extension` appended unless its suffix already is `extension` (in any case):
// Scene -> Scene.pom, Scene.POM stays, Hero.obj -> Hero.obj.fbx.
QString ForceExtension(const QString& path, const QString& extension);
// The folder of `path` followed by "/", every backslash turned into a slash: /a/b/x.pom -> /a/b/.
QString ParentFolder(const QString& path);
// Splits `name` at its last "/" or "\": the file name after it, the folder before it (both empty
// parts when there is no separator: the whole name is the file name).
void SplitFileName(const QString& name, QString& fileName, QString& folder);
// The file name of `name` without its last extension: /a/Hero.pom -> Hero, New_2 -> New_2.
QString FileStem(const QString& name);

// One open document as the autosave sees it.
struct AutoSaveDocument {
  QString name;  // the document's name: its full path, or "New_%1" for an untitled one
  bool untitled = false;
};
// The slot base name of each document, in order. An untitled document uses its own name, which no
// other untitled document shares; a titled one uses its file name without ".pom". A base name taken
// by an earlier document gets "_" and eight hexadecimal digits of a hash of the document's name, so
// documents of the same file name in different folders never share slots.
std::vector<QString> AutoSaveBaseNames(const std::vector<AutoSaveDocument>& documents);

}  // namespace workspacepaths
