#pragma once

#include "animation/AnimStack.h"

// The layer in which documents older than 20.3.11.3 kept the parent spaces of the controllers by
// frame, apart from the keys. It exists only between reading such a document and its upgrade, which
// moves the spaces into the keys of the keyed layers and erases it.
class CAnimStackSpaceSwitching : public CAnimStack {
  POM_DATA_OBJECT(CAnimStackSpaceSwitching)

 public:
  CAnimStackSpaceSwitching();
  ~CAnimStackSpaceSwitching() override;

  bool IsSpaceSwitchingStack() const override { return true; }
};
