#pragma once
// Sets a float uniform of a named shader program of the current context: the program is activated,
// the value set and the program deactivated again. Nothing without a render engine, a shader
// manager, the program or the uniform. GUI thread, OpenGL context current.

class QString;

void SetProgramUniform(const QString& program, const QString& uniform, float value);
