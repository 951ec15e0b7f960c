/*
 * Empty default handlers for timer ticks and captured mouse moves.
 */
#include "ui/DragAutoScroll.h"

void CDragAutoScroll::OnTimer(unsigned&) {}

void CDragAutoScroll::OnMouseMove(QPoint const&) {}
