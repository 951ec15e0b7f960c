#pragma once

#include "objectmodel/DataObject.h"

// One animation of a character: its layers of keyed poses hang below it.
class CAnimation : public CDataObject {
  POM_DATA_OBJECT(CAnimation)

 public:
  CAnimation();
  ~CAnimation() override;
};
