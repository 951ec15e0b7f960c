#include "app/text/LocalString.h"

#include "app/text/LocalStringManager.h"

CLocalString::operator QString() const {
  return CLocalStringManager::Get()->GetLocalStringFromId(_id);
}
