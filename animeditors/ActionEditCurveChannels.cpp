/*
 * Flips a group of channel bits in the scene's display word and keeps the key selections in step
 * with it. One shared bit is enough to hide the group: shown 0110 with mask 0011 becomes 0100,
 * while shown 0100 with mask 0011 becomes 0111. Only the hiding branch touches the selections, so
 * showing channels again does not bring back their selected keys.
 */
#include "animeditors/ActionEditCurveChannels.h"

#include "animation/AnimTrackSelection.h"
#include "animeditors/Curveboard.h"
#include "animeditors/CurveboardActions.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Scene.h"

CUserActionInfo<CActionEditCurveChannels> CActionEditCurveChannels::ActionInfo("CActionEditCurveChannels", 0);

void CActionEditCurveChannels::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  unsigned int mask = 0;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene),
                    new CReadParameterDirect<unsigned int>(&mask));
  StaticExecute(scene, mask);
}

void CActionEditCurveChannels::StaticExecute(CScene* scene, unsigned mask) {
  if (!scene || mask == 0) return;
  const uint32_t shown = scene->GetCurveboardChannelDisplay();
  if (shown & mask) {
    SetMemberValue(scene, CScene::__CurveboardChannelDisplay, uint32_t(shown & ~mask));
    for (CAnimTrackSelection* selection : curveboardactions::TrackSelections(scene)) {
      std::vector<CAnimTrackSelection::Masks> masks = selection->GetSelectionArray();
      bool changed = false;
      for (CAnimTrackSelection::Masks& words : masks)
        for (uint32_t& word : words) {
          // The test must come before the bits are cleared; a selection that held none of them is
          // not written back.
          changed = changed || (word & mask) != 0;
          word &= ~mask;
        }
      if (changed) selection->SetSelectionArray(masks);
    }
  } else {
    SetMemberValue(scene, CScene::__CurveboardChannelDisplay, uint32_t(shown | mask));
  }
  if (CCurveboard* curveboard = CCurveboard::GetInstance()) {
    curveboard->SetCacheDirty();
    curveboard->RequestFocus();
  }
}
