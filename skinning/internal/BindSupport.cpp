#include "skinning/internal/BindSupport.h"

#include "app/selection/Selection.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "mesh/Mesh.h"
#include "scene/Scene.h"

#include <QThread>

#include <algorithm>

namespace skinning {

bool TakesPart(const std::vector<uint32_t>& flags, size_t vertex) {
  return flags.empty() || (vertex < flags.size() && flags[vertex] != 0);
}

void Progress(float percent) {
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot()) log->UpdateProgress(percent);
}

void KeepNormalPriority() {
  if (QThread* thread = QThread::currentThread()) thread->setPriority(QThread::NormalPriority);
}

CScene* SceneOf(const CDataObject* object) {
  for (CDataObject* up = const_cast<CDataObject*>(object); up; up = up->GetParent())
    if (auto* scene = dynamic_cast<CScene*>(up)) return scene;
  return nullptr;
}

const CSelection* VertexSelectionOf(const CMesh* mesh) {
  for (CDataObject* child : mesh->GetChildren())
    if (auto* selection = dynamic_cast<CSelection*>(child))
      return selection->GetTargetMemberName() == CMesh::__VertexArray.GetNameAtom() ? selection : nullptr;
  return nullptr;
}

uint32_t SelectedVertexFlags(const std::vector<CMesh*>& meshes, std::vector<uint32_t>& flags) {
  uint32_t count = 0;
  flags.clear();
  for (CMesh* mesh : meshes) {
    const size_t size = mesh->GetVertexArray().size();
    const CSelection* selection = VertexSelectionOf(mesh);
    for (size_t v = 0; v < size; ++v) {
      const uint32_t flag =
          selection && v < selection->GetSelectionArray().size() ? selection->GetSelectionArray()[v] : 0;
      flags.push_back(flag);
      if (flag != 0) ++count;
    }
  }
  return count;
}

void DropLockedSkins(std::vector<CMesh*>& meshes, std::vector<uint32_t>& flags, uint32_t& count) {
  std::vector<CMesh*> kept;
  std::vector<uint32_t> keptFlags;
  size_t offset = 0;
  for (CMesh* mesh : meshes) {
    const size_t size = mesh ? mesh->GetVertexArray().size() : 0;
    if (mesh && !mesh->IsLockedSkinned()) {
      kept.push_back(mesh);
      if (!flags.empty())
        for (size_t v = 0; v < size; ++v)
          keptFlags.push_back(offset + v < flags.size() ? flags[offset + v] : 0);
    }
    offset += size;
  }
  if (!flags.empty()) {
    count = static_cast<uint32_t>(
        std::count_if(keptFlags.begin(), keptFlags.end(), [](uint32_t f) { return f; }));
    flags = std::move(keptFlags);
  }
  meshes = std::move(kept);
}

void PostFinished(int textId, long long elapsedMs) {
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
    log->PostLogMessage(
        QString(CLocalString(textId))
            .arg(static_cast<double>(static_cast<float>(elapsedMs) * 0.001f), 0, 'g', -1, QLatin1Char(' ')),
        CLogProgressManager::LogInformation, false);
}

}  // namespace skinning
