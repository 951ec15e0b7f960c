#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class CShaderProgram;

// The GLSL programs of one OpenGL context, built when the context is first used and kept for its
// life, and the collected compile and link errors. GUI thread only, with the context current.
class CShaderManager {
 public:
  // The programs, in their storage order.
  enum EProgram {
    DrawAlpha,
    DrawAlphaPick,
    DrawAlphaColorOnUV,
    DrawPick,
    DitherGradient,
    ColorPickerGradient,
    DefaultShaderColor,
    DefaultShaderUV,
    MRS,
    MRSAureole,
    LineToTriangle,
    GPUSkinning,
    GPUSkinningSelection,
    GPUSkinningWireframe,
    ProgramCount
  };
  // The program names, indexed by EProgram.
  static const char* const ProgramNames[ProgramCount];

  // The manager of the current context (keyed by the engine's GetGLContextHandle), built on first
  // use. When a program the interface cannot run without is missing, the error log is written and
  // the application is stopped with "Init Failed"; the manager is still returned (tests go on).
  static CShaderManager* Get();
  // Destroys the first manager of the map (the one context's) and every program with it.
  static void Release(void* unused);
  // Writes the collected errors to <app data>/Crashes/ShaderErrors.log, replacing its content, and
  // empties the list; when the file cannot be opened the errors stay. `path` receives the file's
  // path either way.
  static void WriteShaderErrors(QString& path);
  // The same, to an explicit file (the folder must exist); true when it opened.
  static bool WriteShaderErrorsTo(const QString& path);

  virtual ~CShaderManager();

  // The program that serves `program`: the textured pick ("DrawPick") and the stamps' pick
  // ("DrawAlphaPick") have one source, compiled once, and share its program.
  static EProgram Served(EProgram program) { return program == DrawPick ? DrawAlphaPick : program; }

  // The program of that name, null when it is missing or failed to build.
  CShaderProgram* GetProgram(const QString& name) const;
  CShaderProgram* GetProgram(EProgram program) const { return _programs[Served(program)]; }

  static CShaderProgram* _currentProgram;
  static std::map<void*, CShaderManager*> _shaderManagerMap;
  static QStringList _sShadersCompilationErrors;

 protected:
  CShaderManager();
  // Owned; null when missing, and always for the programs another one serves (see Served).
  CShaderProgram* _programs[ProgramCount];
};
