#pragma once

#include "app/preferences/PreferenceNode.h"

#include <cstdint>

// The preferences of the views' decorations: whether a decoration toggle acts on every view, the
// transparency of the skinning and blendshape-zone overlays, and how joints are drawn. Its page in
// the preferences window also edits the joint and pivot size factors of the current document's
// scene: the four size members below only carry those names for the page rows (the edits bind to
// the scene's members of the same names) and are read by nothing.
class CDisplayPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CDisplayPreferences)

 public:
  // "JointDisplayMode" values.
  enum : int32_t { JointDisplayLight = 0, JointDisplayClassic = 1 };

  static CMemberStructAtom<bool> __ShowHideOnAllViews;
  static CMemberStructAtom<float> __SkinningZoneAlpha;
  static CMemberStructAtom<float> __BlendshapeInteractiveZoneAlpha;
  static CMemberStructAtom<int32_t> __JointDisplayMode;
  static CMemberStructAtom<float> __JointRenderSize;
  static CMemberStructAtom<float> __JointRenderSizeHighDensity;
  static CMemberStructAtom<float> __PivotRenderSize;
  static CMemberStructAtom<float> __UnselectedPivotRenderSize;

  CDisplayPreferences();
  ~CDisplayPreferences() override;

  // The first display node of the preferences document (loaded on first use), or null when it
  // holds none.
  static CDisplayPreferences* Find();

  bool GetShowHideOnAllViews() const { return _showHideOnAllViews; }
  float GetSkinningZoneAlpha() const { return _skinningZoneAlpha; }
  float GetBlendshapeInteractiveZoneAlpha() const { return _blendshapeInteractiveZoneAlpha; }
  int32_t GetJointDisplayMode() const { return _jointDisplayMode; }

 private:
  bool _showHideOnAllViews = false;
  float _skinningZoneAlpha = 0.5f;
  float _blendshapeInteractiveZoneAlpha = 0.5f;
  int32_t _jointDisplayMode = JointDisplayLight;
  float _jointRenderSize = 0.f;
  float _jointRenderSizeHighDensity = 0.f;
  float _pivotRenderSize = 0.f;
  float _unselectedPivotRenderSize = 0.f;
};
