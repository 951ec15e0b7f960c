// A keyed layer on the time bar and its minibar: key cells, loop and switch stamps, key numbers,
// fades, the timings between keys and the pick areas of keys and fade handles.

#include "animation/AnimStack.h"

#include "render/InterfaceDrawEngine.h"
#include "render/Rectangle.h"

#include <algorithm>

void CAnimStack::TimelinePaint(int, CTimelineDialog*, const QRectangle&, float, int) {}

void CAnimStack::TimelinePaintPick(unsigned& firstPickId, int, CTimelineDialog*, const QRectangle&, int) {
  firstPickId += 5u * static_cast<unsigned>(std::max(0, GetNbKeysConsideringLoop()));
}

int CAnimStack::GetKeyLengthPixel(unsigned, float) const {
  return 0;
}

bool CAnimStack::HandleNonStandardKeyTexture(unsigned, const QRectangle&, const RGBAi&, int, bool) {
  return false;
}

void CAnimStack::TimelinePaintKey(int, CCustomControlGL*, const QRectangle&, const RGBAi&, int, int) {}

void CAnimStack::TimelineDrawText(unsigned, CCustomControlGL*, int, int, RGBAi) {}

void CAnimStack::TimelineDrawTexture(const InterfaceStamp&, const QRectangle&, const RGBAi&) {}

void CAnimStack::TimelineDrawTexture(const InterfaceTexture&, const QRectangle&) {}

void CAnimStack::TimelineDrawSelectedKeyInfos(int, CTimelineDialog*, const QRectangle&, float) {}

void CAnimStack::MinibarDrawKey(unsigned, const QRectangle&, const RGBAi&, const RGBAi&, bool) {}

void CAnimStack::MinibarPaintKeyNumber(int, int, const QRectangle&, const RGBAi&) {}

void CAnimStack::MinibarPaintGap(int, int, const QRectangle&) {}
