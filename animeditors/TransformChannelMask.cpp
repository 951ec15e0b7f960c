/*
 * Finds the Transform window by its name under the dialog root and returns its channel selection,
 * or all channels when there is none to ask.
 */
#include "animeditors/TransformChannelMask.h"

#include "app/text/LocalString.h"
#include "ui/core/RenderControl.h"
#include "ui/dialogs/ChannelSelectionHolder.h"
#include "ui/dialogs/DialogManager.h"

namespace {

// The Transform window's name text.
constexpr unsigned kTransformWindowName = 796;

}  // namespace

uint32_t TransformWindowChannelMask() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CRenderControl* root = manager ? manager->GetRoot() : nullptr;
  CRenderControl* window = root ? root->GetChild(CLocalString(kTransformWindowName)) : nullptr;
  // A null window stays null through the cast, sharing one fallback.
  const auto* holder = dynamic_cast<const CChannelSelectionHolder*>(window);
  return holder ? holder->GetChannelSelection() : kAllTransformChannels;
}
