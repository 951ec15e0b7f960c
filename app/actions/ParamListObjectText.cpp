// Text forms of data-object parameters (declared in ParamListText.h).
#include "app/actions/ParamListText.h"

#include "objectmodel/DataObject.h"

namespace {

CDataObject* (*gObjectFinder)(const QString& fullName) = nullptr;

}  // namespace

namespace paramtext {

QString BindPoseText() {
  return QStringLiteral("Bind\\ pose");
}

QString ObjectToString(const CDataObject* object) {
  if (!object) return NullText();
  // A root's full name is its own name, which no lookup below the root finds.
  if (object->IsDocumentRoot()) return Quote(QString());
  return Quote(object->GetFullName());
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
  if (gObjectFinder) object = gObjectFinder(text);
  return object != nullptr;
}

void SetObjectFinder(CDataObject* (*finder)(const QString& fullName)) {
  gObjectFinder = finder;
}

}  // namespace paramtext
