#pragma once
// The drag picture: a small off-screen image of the dragged rows that the host draws at the pointer
// while a list or a tree drags. GUI thread, OpenGL context current; nothing without a render engine.

#include <QPoint>

#include <functional>

class CControlHost;

namespace dragpicture {

// The picture's width for rows `width` pixels wide: rounded up to the next multiple of 4.
int PictureWidth(int width);
// How many rows a picture of `dragged` items shows: at most five; with more than five the fifth is
// "..." (see PaintedRows).
int PictureRows(unsigned dragged);
// How many dragged items are painted as rows: all of up to five, else the first four.
unsigned PaintedRows(unsigned dragged);

// Makes a picture `width` x `height` (width rounded as above) filled with the highlight colour at
// 75 % opacity, calls `paintRows` with the picture's pixels as drawing coordinates and colour
// writes only, and hands it to `host` (which deletes an older one). False when nothing was made.
bool Make(CControlHost& host, int width, int height, const std::function<void()>& paintRows);
// Draws the host's picture with its top-left corner at `point` (host coordinates).
void Draw(const CControlHost& host, QPoint point);

}  // namespace dragpicture
