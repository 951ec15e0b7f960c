#include "animeditors/TimelineDialog.h"

#include "ui/core/HostServices.h"
#include "ui/core/RenderControl.h"
#include "ui/host/CustomControlGL.h"

namespace {

CRenderingFont* FontOf(CCustomControlGL* mainWindow, int slot) {
  return mainWindow ? mainWindow->GetFont(slot) : CHostServices::GetFont(slot);
}

}  // namespace

CTimelineDialog::CTimelineDialog(CCustomControlGL* mainWindow)
    : _mainWindow(mainWindow ? mainWindow : CCustomControlGL::GetMainFrame()) {}

RGBAi CTimelineDialog::GetPickColorForStack(unsigned id) const {
  return CRenderControl::GetPickColor_(id);
}

unsigned CTimelineDialog::GetStackIdFromPickColor(const RGBAi& color) {
  return unsigned(color.r) | unsigned(color.g) << 8 | unsigned(color.b) << 16 | unsigned(color.a) << 24;
}

CRenderingFont* CTimelineDialog::GetTimeBarFont(CCustomControlGL* mainWindow) {
  return FontOf(mainWindow, TimeBarFontSlot);
}

CRenderingFont* CTimelineDialog::GetSmallFont(CCustomControlGL* mainWindow) {
  return FontOf(mainWindow, SmallFontSlot);
}
