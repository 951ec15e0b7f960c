/*
 * Keeps one shader manager for each OpenGL context, built through the render engine when Get first
 * meets that context. Get then checks the result: missing interface programs are reported to the
 * user or the log, and the skinning programs are kept only as a complete set. Compilation errors
 * gather in a static list shared by the managers until they are written to a file.
 */
#include "render/ShaderManager.h"

#include "app/services/AppShellHooks.h"
#include "app/services/AppTools.h"
#include "app/text/LocalString.h"
#include "objectmodel/SingletonDestruction.h"
#include "render/RenderEngine.h"
#include "render/ShaderProgram.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMessageBox>

// Shared by all managers, so a manager being destroyed must clear it if it points to one of its
// own programs.
CShaderProgram* CShaderManager::_currentProgram = nullptr;
std::map<void*, CShaderManager*> CShaderManager::_shaderManagerMap;
QStringList CShaderManager::_sShadersCompilationErrors;

// The index of a name is cast to EProgram in GetProgram, so the order here must follow that enum.
const char* const CShaderManager::ProgramNames[ProgramCount] = {"DrawAlpha",
                                                                "DrawAlphaPick",
                                                                "DrawAlphaColorOnUV",
                                                                "DrawPick",
                                                                "DitherGradient",
                                                                "ColorPickerGradient",
                                                                "defaultShaderColor",
                                                                "defaultShaderUV",
                                                                "MRS",
                                                                "MRSAureole",
                                                                "LineToTriangle",
                                                                "GPUSkinning",
                                                                "GPUSkinningSelection",
                                                                "GPUSkinningWireframe"};

namespace {

// Destroys the manager at exit, as the other singletons.
struct CShaderManagerSingleton {
  static void Release() { CShaderManager::Release(nullptr); }
};
POM_SINGLETON_DESTRUCTOR(CShaderManagerSingleton);

}  // namespace

CShaderManager::CShaderManager() {
  // Null marks a program that hasn't been built; Get relies on this in its checks.
  for (CShaderProgram*& program : _programs) program = nullptr;
}

CShaderManager::~CShaderManager() {
  for (CShaderProgram*& program : _programs) {
    if (program == _currentProgram) _currentProgram = nullptr;
    delete program;
    program = nullptr;
  }
}

// Compares names exactly, including case, and gives null for an unknown name.
CShaderProgram* CShaderManager::GetProgram(const QString& name) const {
  for (int i = 0; i < ProgramCount; ++i)
    if (name == QLatin1String(ProgramNames[i])) return GetProgram(static_cast<EProgram>(i));
  return nullptr;
}

CShaderManager* CShaderManager::Get() {
  CRenderEngine* engine = CRenderEngine::Get();
  auto found = _shaderManagerMap.find(engine->GetGLContextHandle());
  if (found != _shaderManagerMap.end()) return found->second;

  CShaderManager* manager = engine->BuildShaderManager();
  const bool interfaceReady = manager && manager->_programs[DrawAlpha] && manager->_programs[DrawAlphaPick] &&
                              manager->_programs[DitherGradient] && manager->_programs[DrawAlphaColorOnUV];
  if (!interfaceReady) {
    QString path;
    // Must run before the message is composed, as it fills in the path shown there.
    WriteShaderErrors(path);
    const QString message =
        QString(CLocalString(1028)).arg(path) + QString(CLocalString(1027)) + engine->GetHardwareInfo();
    const CAppShellHooks& hooks = AppShellHooks();
    // A message box needs a running application; without one the failure goes to the debug output
    // instead.
    if (hooks.applicationExists && hooks.applicationExists()) {
      QMessageBox box(QMessageBox::Warning, message, QStringLiteral("Init Failed"), QMessageBox::Ok);
      box.exec();
      if (hooks.killApplication) hooks.killApplication(message);
    } else {
      qWarning().noquote() << "Init Failed:" << message;
    }
  }
  // If just one of the three is missing, the other two are deleted as well, so testing any one of
  // them tells whether the set is usable. Deleting a null entry does nothing.
  if (manager && (!manager->_programs[GPUSkinning] || !manager->_programs[GPUSkinningSelection] ||
                  !manager->_programs[GPUSkinningWireframe])) {
    for (EProgram p : {GPUSkinning, GPUSkinningSelection, GPUSkinningWireframe}) {
      delete manager->_programs[p];
      manager->_programs[p] = nullptr;
    }
  }
  // A null manager is stored too, so a failed build isn't repeated or reported again by later
  // calls in this context.
  _shaderManagerMap[engine->GetGLContextHandle()] = manager;
  return manager;
}

// Frees one manager per call, the first in map order whichever context is current; the argument is
// ignored. The entry leaves the map before the delete, so Get can't find a destroyed manager.
void CShaderManager::Release(void*) {
  if (_shaderManagerMap.empty()) return;
  auto first = _shaderManagerMap.begin();
  CShaderManager* manager = first->second;
  _shaderManagerMap.erase(first);
  delete manager;
}

// Replaces the file's earlier content. The list is cleared only once the file has opened, so a
// failed open keeps the errors for a later attempt.
bool CShaderManager::WriteShaderErrorsTo(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (const QString& entry : _sShadersCompilationErrors) file.write(entry.toUtf8());
  _sShadersCompilationErrors.clear();
  return true;
}

void CShaderManager::WriteShaderErrors(QString& path) {
  QString folder;
  apptools::GetAppDataDirectory(folder);
  // Opening a file doesn't create its folder, so the folder is made first.
  QDir().mkpath(folder + QStringLiteral("Crashes"));
  path = folder + QStringLiteral("Crashes") + QStringLiteral("/ShaderErrors.log");
  // The result is ignored: the caller gets the path even if the file couldn't be written.
  WriteShaderErrorsTo(path);
}
