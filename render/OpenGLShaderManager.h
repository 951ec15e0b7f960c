#pragma once

#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <map>

class COpenGLRenderEngine;

// The shader manager of an OpenGL 3.3 core context: builds the fourteen programs from the built-in
// sources. A program whose stages fail to compile or link leaves its report in
// _sShadersCompilationErrors and is not stored (it counts as missing).
class COpenGLShaderManager : public CShaderManager {
 public:
  // One OpenGL program with its cached uniform and attribute locations.
  class ProgramInfo : public CShaderProgram {
   public:
    ProgramInfo() = default;
    ~ProgramInfo() override;
    void Activate() override;
    void Deactivate() override;
    void Release() override;
    int GetUniformLocation(const CAtom& name) override;
    int GetAttribLocation(const CAtom& name) override;

    // Names of the stages and program; 0xFFFFFFFF (-1) when absent.
    unsigned _vertexShader = ~0u;
    unsigned _geometryShader = ~0u;
    unsigned _fragmentShader = ~0u;
    unsigned _program = ~0u;
    std::map<unsigned, int> _uniformLocations;
    std::map<unsigned, int> _attribLocations;
    // Number of times OpenGL was asked for a location (cache misses), for checks.
    int _locationQueries = 0;
  };

  // A manager with all programs built (the context must be current).
  static COpenGLShaderManager* Create(COpenGLRenderEngine* engine);

  // Compiles and links one program from the strings of each stage (a count of 0 leaves the stage
  // out). On success `program` receives a new ProgramInfo with the samplers bound to their units;
  // on failure the reports go to _sShadersCompilationErrors and `program` is set to null. `name` is
  // only a label.
  static void CompileProgram(int vertexCount, const char** vertexStrings, const int* vertexLengths,
                             int geometryCount, const char** geometryStrings, const int* geometryLengths,
                             int fragmentCount, const char** fragmentStrings, const int* fragmentLengths,
                             CShaderProgram*& program, const QString& name);

  // The sampler uniform names and their fixed texture units.
  struct SamplerUnit {
    const char* name;
    int unit;
  };
  static const SamplerUnit SamplerUnits[13];

 private:
  COpenGLShaderManager() = default;
};
