#pragma once

#include <QString>
#include <QStringList>

class CSandboxHost;

// The scenes the sandbox draws, each through the render engine only.
namespace sandbox {

// Scene names, in the order of the usage text.
QStringList SceneNames();
// The size a scene is drawn at.
void SceneSize(const QString& name, int& width, int& height);
// Draws the scene into the host's framebuffer; false for an unknown name.
bool DrawScene(const QString& name, CSandboxHost& host);

}  // namespace sandbox
