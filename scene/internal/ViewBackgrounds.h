#pragma once
// The views that draw their own background over the window's.

class CScene;

// Tells the GL host which rectangles of the window the current layout's views clear and draw their
// own background over in the frame being prepared, so that the window's background is not drawn
// there. Nothing without a host.
void ReportViewsOwnBackgrounds(const CScene& scene);
