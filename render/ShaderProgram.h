#pragma once

class CAtom;

// One GLSL program. Drawing code brackets every use with Activate() and Deactivate(); between the
// two it is CShaderManager::_currentProgram.
class CShaderProgram {
 public:
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  // Frees the OpenGL objects (the context must be current).
  virtual void Release() = 0;
  // Location of a uniform or attribute, -1 when the program has none of that name; looked up once
  // per name and then served from the program's cache.
  virtual int GetUniformLocation(const CAtom& name) = 0;
  virtual int GetAttribLocation(const CAtom& name) = 0;
  virtual ~CShaderProgram() = default;
};
