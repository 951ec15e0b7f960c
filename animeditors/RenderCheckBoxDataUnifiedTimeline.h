#pragma once
// The time bar page's "Unified timelines" check box. Switching between one time for the whole
// scene and one time per animation keeps what the time bar shows: the visible range is read from
// the place the old setting selects and written into the place the new one selects, and the current
// time is carried over by the "SetCurrentTime" command on the current layer. Without a current
// layer only the member is switched.

#include "ui/edits/RenderCheckBoxData.h"

class CRenderCheckBoxDataUnifiedTimeline : public CRenderCheckBoxData {
 public:
  using CRenderCheckBoxData::CRenderCheckBoxData;

  void SetCheck(bool checked) override;
};
