#include "app/text/LocalString.h"

#include "app/text/LocalStringManager.h"
#include "objectmodel/ObjectModelHooks.h"

CLocalString::operator QString() const {
  return CLocalStringManager::Get()->GetLocalStringFromId(_id);
}

namespace {

// The object model's messages (text 930 and others) are interface texts.
const bool s_objectModelTextsInstalled = [] {
  ObjectModelHooks().localText = [](unsigned id) { return QString(CLocalString(id)); };
  return true;
}();

}  // namespace
