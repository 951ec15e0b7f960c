#pragma once

#include "app/preferences/PreferenceNode.h"
#include "objectmodel/Colors.h"

#include <cstdint>

// The preference node "Color preferences" (order key 0.5): the colours of the 3D views. Readers
// take the members directly (the GL host copies the two background colours and refreshes them when
// they change).
class CColorsPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CColorsPreferences)

 public:
  // Top and bottom colours of the 3D views' background.
  static CMemberStructAtom<RGBAi> __FirstColorGradient;
  static CMemberStructAtom<RGBAi> __SecondColorGradient;
  // 0 single colour (the top colour everywhere), any other value a gradient.
  static CMemberStructAtom<int32_t> __SingleOrGradientColor;
  // Swaps the gradient's colours (not the single colour).
  static CMemberStructAtom<bool> __InverseColorGradient;
  static CMemberStructAtom<RGBAi> __JointsColor;
  static CMemberStructAtom<RGBAi> __VertexSelectedColor;
  static CMemberStructAtom<RGBAi> __VertexLastSelectedColor;
  static CMemberStructAtom<RGBAi> __VertexSelectedForCopySkinColor;
  static CMemberStructAtom<RGBAi> __VertexLastSelectedForCopySkinColor;
  static CMemberStructAtom<RGBAi> __WireframeFrontColor;
  static CMemberStructAtom<RGBAi> __WireframeBackColor;
  static CMemberStructAtom<RGBAi> __GridCentralLineColor;
  static CMemberStructAtom<RGBAi> __GridEdgeLinesColor;
  static CMemberStructAtom<RGBAi> __GridSubdivisionLinesColor;
  static CMemberStructAtom<RGBAi> __NextGhostsColor;
  static CMemberStructAtom<RGBAi> __PreviousGhostsColor;

  // The defaults, also the reset colours of the page's colour boxes.
  static constexpr RGBAi DefaultFirstColorGradient{68, 68, 89, 255};
  static constexpr RGBAi DefaultSecondColorGradient{25, 29, 51, 255};
  static constexpr RGBAi DefaultJointsColor{7, 199, 107, 255};
  static constexpr RGBAi DefaultVertexSelectedColor{192, 192, 128, 255};
  static constexpr RGBAi DefaultVertexLastSelectedColor{255, 255, 255, 255};
  static constexpr RGBAi DefaultVertexSelectedForCopySkinColor{88, 88, 255, 255};
  static constexpr RGBAi DefaultVertexLastSelectedForCopySkinColor{200, 200, 255, 255};
  static constexpr RGBAi DefaultWireframeFrontColor{192, 192, 192, 255};
  static constexpr RGBAi DefaultWireframeBackColor{64, 64, 64, 255};
  static constexpr RGBAi DefaultGridCentralLineColor{128, 128, 128, 255};
  static constexpr RGBAi DefaultGridEdgeLinesColor{25, 29, 51, 255};
  static constexpr RGBAi DefaultGridSubdivisionLinesColor{64, 64, 64, 255};
  static constexpr RGBAi DefaultNextGhostsColor{242, 54, 41, 255};
  static constexpr RGBAi DefaultPreviousGhostsColor{104, 104, 104, 255};

  CColorsPreferences();
  ~CColorsPreferences() override;

  const RGBAi& GetFirstColorGradient() const { return _firstColorGradient; }
  const RGBAi& GetSecondColorGradient() const { return _secondColorGradient; }
  int32_t GetSingleOrGradientColor() const { return _singleOrGradientColor; }
  bool GetInverseColorGradient() const { return _inverseColorGradient; }
  const RGBAi& GetJointsColor() const { return _jointsColor; }
  const RGBAi& GetNextGhostsColor() const { return _nextGhostsColor; }
  const RGBAi& GetPreviousGhostsColor() const { return _previousGhostsColor; }

  // What the render engine's vertical gradients follow: `gradient` unless the single-colour choice
  // (0) is stored, `inverted` from the inversion flag. A pure rule on the two stored values.
  static void GradientOptionsOf(int32_t singleOrGradient, bool inverse, bool& gradient, bool& inverted);

 private:
  RGBAi _firstColorGradient = DefaultFirstColorGradient;
  RGBAi _secondColorGradient = DefaultSecondColorGradient;
  int32_t _singleOrGradientColor = 1;
  bool _inverseColorGradient = false;
  RGBAi _jointsColor = DefaultJointsColor;
  RGBAi _vertexSelectedColor = DefaultVertexSelectedColor;
  RGBAi _vertexLastSelectedColor = DefaultVertexLastSelectedColor;
  RGBAi _vertexSelectedForCopySkinColor = DefaultVertexSelectedForCopySkinColor;
  RGBAi _vertexLastSelectedForCopySkinColor = DefaultVertexLastSelectedForCopySkinColor;
  RGBAi _wireframeFrontColor = DefaultWireframeFrontColor;
  RGBAi _wireframeBackColor = DefaultWireframeBackColor;
  RGBAi _gridCentralLineColor = DefaultGridCentralLineColor;
  RGBAi _gridEdgeLinesColor = DefaultGridEdgeLinesColor;
  RGBAi _gridSubdivisionLinesColor = DefaultGridSubdivisionLinesColor;
  RGBAi _nextGhostsColor = DefaultNextGhostsColor;
  RGBAi _previousGhostsColor = DefaultPreviousGhostsColor;
};
