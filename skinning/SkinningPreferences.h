#pragma once

#include "app/preferences/PreferenceNode.h"

#include <cstdint>

// The skinning values of older preferences files: the joint limit, fall-off, leaf and hierarchy
// switches of the distance binding. The binding itself no longer reads them; the node stays so
// that such files load, and a file older than -1.3.9.9 hands its joint limit over to the skin
// workshop settings. It has no page in the preferences window.
class CSkinningPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CSkinningPreferences)

 public:
  static CMemberStructAtom<int32_t> __NbMaxJoints;
  static CMemberStructAtom<float> __FallOff;
  static CMemberStructAtom<bool> __IgnoreLeaves;
  static CMemberStructAtom<bool> __UseHierarchy;

  CSkinningPreferences();
  ~CSkinningPreferences() override;

 protected:
  void OnFileLoaded() override;

 private:
  int32_t _nbMaxJoints = 2;
  float _fallOff = 4.f;
  bool _ignoreLeaves = false;
  bool _useHierarchy = true;
};
