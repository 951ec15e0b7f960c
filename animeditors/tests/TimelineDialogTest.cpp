// The time bar's pick colours: the toolkit's encoding, read back to the same id over all four
// bytes.

#include "animeditors/TimelineDialog.h"
#include "ui/core/RenderControl.h"

#include <gtest/gtest.h>

namespace {

TEST(TimelineDialogTest, PickColoursEncodeLikeTheToolkitAndReadBack) {
  const CTimelineDialog dialog(nullptr);
  for (unsigned id : {0u, 1u, 0xFEu, 0x100u, 0x10000u, 0x1000000u, 0x12345678u, 0xFFFFFFFFu}) {
    const RGBAi color = dialog.GetPickColorForStack(id);
    const RGBAi toolkit = CRenderControl::GetPickColor(id);
    EXPECT_TRUE(color.r == toolkit.r && color.g == toolkit.g && color.b == toolkit.b && color.a == toolkit.a)
        << std::hex << id;
    EXPECT_EQ(CTimelineDialog::GetStackIdFromPickColor(color), id) << std::hex << id;
  }
}

}  // namespace
