// The render engine's vertical gradients follow the colour preferences: single colour or gradient,
// inverted or not. The engine reads them through its gradient-option reader, installed here.
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "render/RenderEngine.h"

namespace {

// Only a loaded preferences document is read: drawing never loads the preferences file. Without
// one the engine keeps its own default (gradient, not inverted).
void ReadGradientOptions(bool& gradient, bool& inverted) {
  CPreferences* preferences = CPreferences::GetOrNot();
  if (!preferences || !preferences->GetDocument()) return;
  auto* node = preferences->GetPrefNode<CColorsPreferences>();
  if (!node) return;
  node->DoUpdateMemberValue(CColorsPreferences::__SingleOrGradientColor);
  node->DoUpdateMemberValue(CColorsPreferences::__InverseColorGradient);
  CColorsPreferences::GradientOptionsOf(node->GetSingleOrGradientColor(), node->GetInverseColorGradient(),
                                        gradient, inverted);
}

const bool s_installed = [] {
  CRenderEngine::SetGradientOptionsReader(&ReadGradientOptions);
  return true;
}();

}  // namespace
