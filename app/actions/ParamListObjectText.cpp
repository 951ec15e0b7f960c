// Text forms of data-object parameters (declared in ParamListText.h).
#include "app/actions/ParamListText.h"

#include "objectmodel/DataObject.h"

namespace {

CDataObject* (*gObjectFinder)(const QString& fullName) = nullptr;

// One step of a logged path: the name with "\\", "/" and a leading "#" escaped by a backslash, or
// "#<index among the siblings>" for an object without a name, which no name could find.
QString PathSegment(const CDataObject* object) {
  const QString name = object->GetName().GetName();
  if (name.isEmpty()) {
    int index = 0;
    if (const CDataObject* parent = object->GetParent())
      for (const CDataObject* sibling : parent->GetChildren()) {
        if (sibling == object) break;
        ++index;
      }
    return QLatin1Char('#') + QString::number(index);
  }
  QString segment;
  segment.reserve(name.size());
  for (int i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    if (c == QLatin1Char('\\') || c == QLatin1Char('/') || (i == 0 && c == QLatin1Char('#')))
      segment += QLatin1Char('\\');
    segment += c;
  }
  return segment;
}

// The child of `parent` that one path segment names, or null.
CDataObject* FindSegment(const CDataObject* parent, const QString& name, bool byIndex) {
  if (byIndex) {
    bool ok = false;
    const int index = name.toInt(&ok);
    if (!ok || index < 0) return nullptr;
    int i = 0;
    for (CDataObject* child : parent->GetChildren())
      if (i++ == index) return child;
    return nullptr;
  }
  for (CDataObject* child : parent->GetChildren())
    if (child->GetName().GetName() == name) return child;
  return nullptr;
}

}  // namespace

namespace paramtext {

QString BindPoseText() {
  return QStringLiteral("Bind\\ pose");
}

QString ObjectToString(const CDataObject* object) {
  if (!object) return NullText();
  // A root's full name is its own name, which no lookup below the root finds.
  if (object->IsDocumentRoot()) return Quote(QString());
  return Quote(ObjectPath(object));
}

QString ObjectPath(const CDataObject* object) {
  QString path;
  for (; object && !object->IsDocumentRoot(); object = object->GetParent())
    path = path.isEmpty() ? PathSegment(object) : PathSegment(object) + QLatin1Char('/') + path;
  return path;
}

CDataObject* FindObjectByPath(CDataObject* root, const QString& path) {
  if (!root) return nullptr;
  if (path.isEmpty()) return root;
  CDataObject* object = root;
  QString segment;
  bool escaped = false;
  bool byIndex = false;
  for (int i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (!escaped && path[i] == QLatin1Char('/'))) {
      object = FindSegment(object, segment, byIndex);
      if (!object) return nullptr;
      segment.clear();
      byIndex = false;
      continue;
    }
    const QChar c = path[i];
    if (escaped) {
      segment += c;
      escaped = false;
    } else if (c == QLatin1Char('\\')) {
      escaped = true;
    } else if (c == QLatin1Char('#') && segment.isEmpty() && !byIndex) {
      byIndex = true;
    } else {
      segment += c;
    }
  }
  return escaped ? nullptr : object;
}

bool ObjectFromString(const QString& token, CDataObject*& object, bool& bindPose) {
  object = nullptr;
  bindPose = false;
  bool quoted = false;
  const QString text = Decode(token, &quoted);
  if (!quoted && text == NullText()) return true;
  if (!quoted && text == QLatin1String("Bind pose")) {
    bindPose = true;
    return true;
  }
  if (!gObjectFinder) return false;
  // The finder answers the document itself for the empty path; the escaped path is walked from it.
  // Lines written before names were escaped hold plain full names, which the finder reads.
  object = FindObjectByPath(gObjectFinder(QString()), text);
  if (!object) object = gObjectFinder(text);
  return object != nullptr;
}

void SetObjectFinder(CDataObject* (*finder)(const QString& fullName)) {
  gObjectFinder = finder;
}

}  // namespace paramtext
