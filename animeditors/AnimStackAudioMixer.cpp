// A sound layer's row and menu in the Mixer.

#include "audio/AnimStackAudio.h"

#include "animeditors/RenderStackFlagButton.h"
#include "animeditors/StackMenus.h"
#include "animeditors/StackerListCtrl.h"
#include "app/text/LocalString.h"

namespace {

constexpr unsigned kMuteText = 357;  // "Mute/Unmute Audio Layer"

}  // namespace

void CAnimStackAudio::MixerCreateShow(CStackerListCtrl* list, CRenderControl*& control) {
  // Muting works on FlagVisible, the same flag the eye button of CAnimStack is given; the picture
  // and the tooltip are what differ.
  control = list ? new CRenderStackFlagButton(list, CLocalString(kMuteText), this, QStringLiteral("Ear.png"),
                                              FlagVisible)
                 : nullptr;
}

void CAnimStackAudio::MixerCreateHammer(CStackerListCtrl*, CRenderControl*& control) {
  // The null has to be written, as MixerCreateStackControls skips a null control when it places
  // the row.
  control = nullptr;
}

void CAnimStackAudio::SetupMixerRMBContextMenu(std::vector<unsigned>& entries, CStackerListCtrl*) {
  // Entries are appended, so anything the caller put in the list stays in front; MenuEnd must come
  // last.
  entries.insert(entries.end(), {StackMenus::TextRename, StackMenus::TextRenameTool,
                                 StackMenus::MenuSeparator, StackMenus::TextSelectAll, StackMenus::MenuEnd});
}
