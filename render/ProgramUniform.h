#pragma once
// Sets a float or four-float uniform of a named shader program of the current context: the program is activated,
// the value set and the program deactivated again. Nothing without a render engine, a shader
// manager, the program or the uniform. GUI thread, OpenGL context current.

class QString;

void SetProgramUniform(const QString& program, const QString& uniform, float value);
// The same for a four-component uniform.
void SetProgramUniform4(const QString& program, const QString& uniform, const float (&value)[4]);
