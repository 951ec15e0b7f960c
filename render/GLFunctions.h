#pragma once

class QOpenGLFunctions_3_3_Core;

// The OpenGL 3.3 core entry points of the current context, resolved once per context; null when no
// context is current or it lacks OpenGL 3.3 core. Only render/ calls OpenGL.
QOpenGLFunctions_3_3_Core* GLF();
