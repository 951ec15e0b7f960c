/*
 * Wraps the generic integer edit: the scene's rate is read before and after it, and the scene is
 * retimed from the one to the other. A scene parameter that is null or of another kind still goes
 * through the edit, but nothing is retimed.
 */
#include "animation/UserActionRenderEditFrameRate.h"

#include "animation/Animation.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "scene/Scene.h"
#include "scene/TimeBarInfo.h"
#include "ui/dialogs/DialogManager.h"

#include <vector>

CUserActionInfo<CUserActionRenderEditFrameRate> CUserActionRenderEditFrameRate::ActionInfo(
    "CUserActionRenderEditFrameRate", 0);

namespace {

CScene* SceneParameter(const CParamListBase& params) {
  CDataObject* object = nullptr;
  params.GetParam(0, new CReadParameterDirect<CDataObject*>(&object));
  return object && object->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(object) : nullptr;
}

unsigned int StoredFrameRate(CScene* scene) {
  scene->DoUpdateMemberValue(CScene::__FrameRate);
  return scene->GetFrameRate();
}

}  // namespace

void CUserActionRenderEditFrameRate::Execute(const CParamListBase& params, CParamList** results) {
  CScene* scene = SceneParameter(params);
  // Must be read before the base Execute, which overwrites the rate.
  const unsigned int oldRate = scene ? StoredFrameRate(scene) : 0;
  CUserActionEditIntOnScene<unsigned int>::Execute(params, results);
  if (!scene) return;
  ResampleScene(scene, oldRate, StoredFrameRate(scene));
}

int32_t CUserActionRenderEditFrameRate::ScaleFrame(int32_t v, unsigned int newRate, unsigned int oldRate) {
  // The unset marker is tested before scaling, which would turn it into an ordinary frame number.
  if (oldRate == 0 || v == CTimeBarInfo::NotSet) return v;
  // From 30 to 24 frames per second, frame 51 gives 1224 / 30 = 40.8, so 40.
  const float product = static_cast<float>(newRate) * static_cast<float>(v);
  return static_cast<int32_t>(product / static_cast<float>(oldRate));
}

void CUserActionRenderEditFrameRate::ResampleScene(CScene* scene, unsigned int oldRate,
                                                   unsigned int newRate) {
  if (!scene || oldRate == newRate || oldRate == 0 || newRate == 0) return;
  std::vector<CAnimation*> animations;
  scene->GetChildrenOfKindRec(animations);
  for (CAnimation* animation : animations) animation->Resample(int(newRate), int(oldRate));

  CDialogManager* dialogs = CDialogManager::GetOrNot();
  if (!dialogs || !dialogs->GetCurrentAnimation()) return;
  CTimeBarInfo range;
  scene->GetTimeBarInfo(range);
  // The four values are truncated separately, so the scaled start plus length can fall a frame
  // short of the scaled end.
  for (int32_t* v : {&range.start, &range.end, &range.visibleStart, &range.visibleLength})
    *v = ScaleFrame(*v, newRate, oldRate);
  scene->SetTimeBarInfo(range);
  scene->SetCurrentTimeOnTimeLine(ScaleFrame(scene->GetCurrentTimeOnTimeLine(), newRate, oldRate));
}
