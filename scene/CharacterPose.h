#pragma once

#include "objectmodel/DataObject.h"

// A stored pose of one character: one local matrix per controller, in controller-index order. Its
// members are those of a pose document; the matrices come with the pose editing.
class CCharacterPose : public CDataObject {
  POM_DATA_OBJECT(CCharacterPose)

 public:
  CCharacterPose();
  ~CCharacterPose() override;
};
