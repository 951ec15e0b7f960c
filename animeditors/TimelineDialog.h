#pragma once

#include "animeditors/TimeBarScale.h"
#include "objectmodel/Colors.h"

class CCustomControlGL;
class CRenderingFont;

// The time bar as the layers see it while they draw their rows: the x of a frame, the pick colour
// of an id, and the main window with the fonts of the time bar and its minibar. GUI thread only.
class CTimelineDialog {
 public:
  // The host's font slots the time bar writes with: key numbers and timings, and the minibar's
  // key numbers.
  static constexpr int TimeBarFontSlot = 5;
  static constexpr int SmallFontSlot = 4;

  // `mainWindow` null: the application's main window (none in tools and tests).
  explicit CTimelineDialog(CCustomControlGL* mainWindow = nullptr);

  // Where frames sit on the bar.
  void SetScale(const CTimeBarScale& scale) { _scale = scale; }
  const CTimeBarScale& GetScale() const { return _scale; }
  int ConvertTimeToX(int frame) const { return _scale.ConvertTimeToX(frame); }
  float ConvertTimeToXF(float frame) const { return _scale.ConvertTimeToXF(frame); }

  // The colour a pick pass draws for `id` (the toolkit's encoding: bytes least significant first
  // in red, green, blue, alpha); GetStackIdFromPickColor reads it back.
  RGBAi GetPickColorForStack(unsigned id) const;
  static unsigned GetStackIdFromPickColor(const RGBAi& color);

  // Null when there is no main window.
  CCustomControlGL* GetMainWindow() const { return _mainWindow; }
  // The fonts of `mainWindow`, or those the host services hold without one; null before the host
  // made its fonts (nothing is written then).
  static CRenderingFont* GetTimeBarFont(CCustomControlGL* mainWindow);
  static CRenderingFont* GetSmallFont(CCustomControlGL* mainWindow);

 private:
  CCustomControlGL* _mainWindow;
  CTimeBarScale _scale{0, 0.f, 1.f};
};
