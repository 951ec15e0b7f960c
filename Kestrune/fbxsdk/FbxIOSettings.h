#pragma once

#include <map>
#include <string>

#include "Kestrune/fbxsdk/FbxObject.h"

// Name of the settings object that a manager uses.
#define IOSROOT "IOSRoot"

// Export option keys honoured by the FBX writers.
#define EXP_FBX_MATERIAL "Export|AdvOptGrp|Fbx|Material"
#define EXP_FBX_TEXTURE "Export|AdvOptGrp|Fbx|Texture"
#define EXP_FBX_EMBEDDED "Export|AdvOptGrp|Fbx|EMBEDDED"
#define EXP_FBX_SHAPE "Export|AdvOptGrp|Fbx|Shape"
#define EXP_FBX_GOBO "Export|AdvOptGrp|Fbx|Gobo"
#define EXP_FBX_ANIMATION "Export|AdvOptGrp|Fbx|Animation"
#define EXP_FBX_GLOBAL_SETTINGS "Export|AdvOptGrp|Fbx|Global_Settings"

namespace fbxsdk {

// Named options of importers and exporters. Export: materials, textures, blend shapes
// ("Shape"), animation and global settings are written unless switched off; embedded media
// ("EMBEDDED") puts texture images inside the file and is off by default; "Gobo" concerns light
// gobos, which this layer does not have, and is kept only as a value.
class FbxIOSettings : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxIOSettings)
 public:
  void SetBoolProp(const char* name, bool value);
  // The value of `name`, or `defaultValue` when the option was never set and has no default.
  bool GetBoolProp(const char* name, bool defaultValue) const;
  void SetIntProp(const char* name, int value);
  int GetIntProp(const char* name, int defaultValue) const;

 protected:
  FbxIOSettings(FbxManager* manager, const char* name);

 private:
  std::map<std::string, int> mValues;
};

}  // namespace fbxsdk
