#include "app/LocalString.h"

#include "app/LocalStringManager.h"

CLocalString::operator QString() const {
  return CLocalStringManager::Get()->GetLocalStringFromId(_id);
}
