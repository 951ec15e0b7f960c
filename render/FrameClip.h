#pragma once

class QRectangle;

// The part of the window a frame redraws. While a clip is set, every scissor rectangle the OpenGL
// engine sets on the window's own frame (no off-screen target current) is cut to it, and turning
// the scissor off leaves the clip in force, so that nothing outside it is drawn over what the
// previous frame left there. Off-screen targets are not clipped. The clip is in the frame's pixels
// (top-left origin, inclusive edges, the window's device pixel ratio being 1).
void SetFrameClip(const QRectangle& rect);
// Ends the clip and turns the scissor off.
void ClearFrameClip();
bool HasFrameClip();
// Off-screen targets drawn while a clip is set: Suspend turns the scissor off as the target is
// entered (its drawing and its resolve are not clipped), Resume puts the clip back as the window's
// frame is bound again. Nothing without a clip.
void SuspendFrameClip();
void ResumeFrameClip();
// A framebuffer was made or deleted: a new one may take the name of one whose depth the OpenGL
// engine knows to be cleared, so that knowledge is dropped (the next whole clear gives it again).
void ForgetClearedDepth();
// Whether the current OpenGL context blends what it draws, for a caller that turns blending off for
// a draw and puts it back; true without a context.
bool BlendingEnabled();
