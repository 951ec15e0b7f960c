#pragma once
// Checks that the frames the GL host draws only where something changed leave the picture a whole
// frame draws.

#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QString>

// Lets the pending frame be drawn, then draws the next one (partial when only windows changed),
// and a whole frame after it. Succeeds when at least one frame since the host counted
// `partialFramesBefore` partial frames was partial and both pictures are the same, pixel for pixel.
inline testing::AssertionResult PartialFramesMatchAWholeFrame(CCustomControlGL* host,
                                                              int partialFramesBefore) {
  QCoreApplication::processEvents();
  const QImage partial = host->grabFramebuffer();
  if (host->GetPartialFrameCount() <= partialFramesBefore)
    return testing::AssertionFailure() << "every frame since was drawn whole";
  host->Invalidate();
  const QImage whole = host->grabFramebuffer();
  if (host->GetLastDrawnRect().Width() != host->width())
    return testing::AssertionFailure() << "the frame asked whole was drawn partially";
  if (partial.size() != whole.size()) return testing::AssertionFailure() << "the pictures differ in size";
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x)
      if (partial.pixel(x, y) != whole.pixel(x, y))
        return testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is "
               << QString::number(partial.pixel(x, y), 16).toStdString() << " after the partial frames, "
               << QString::number(whole.pixel(x, y), 16).toStdString() << " in a whole frame";
  return testing::AssertionSuccess();
}
