// The angle channels of the IK and reverse-foot controllers in the Transform window: the command
// that writes them and the value the window's angle rows show.
#include "rig/ActionSetAngleChannelValue.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "objectmodel/FileObject.h"
#include "rig/ControllerIK.h"
#include "transformui/TransformChannelRows.h"
#include "transformui/TransformChannels.h"
#include "transformui/TransformDialog.h"

CUserActionInfo<CActionSetAngleChannelValue> CActionSetAngleChannelValue::ActionInfo(
    "CActionSetAngleChannelValue", 0);

// The locals start as null, 0 and 0, and StaticExecute returns at once if the layer is still null.
void CActionSetAngleChannelValue::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int channel = 0;
  float radians = 0.f;
  params.ReadParams(3, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned int>(&channel),
                    new CReadParameterDirect<float>(&radians));
  StaticExecute(stack, channel, radians);
}

void CActionSetAngleChannelValue::StaticExecute(CAnimStack* stack, unsigned channel, float radians) {
  if (!stack) return;
  // The key list is built once and used for all controllers.
  const std::vector<unsigned> keys = transformchannels::WritableKeys(stack);
  for (CObject3D* object : transformchannels::SelectedObjects(stack->GetScene())) {
    if (!object->IsKindOf(CControllerIK::ClassReg())) continue;
    auto* controller = static_cast<CControllerIK*>(object);
    // Writes the same absolute angle to each key; nothing is added to the old value, so keys that
    // differed become equal.
    for (unsigned key : keys) controller->SetAngleValue(channel, stack, static_cast<int>(key), radians);
  }
}

// Gives the value at the current time, interpolated between keys, or ValueNone when the shown
// object has no such channel or no track.
int CRenderAngleChannelEdit::ReadValue(float* out) const {
  CObject3D* shown = Shown();
  CAnimStack* stack = Stack();
  if (!shown || !ShownTrack() || !stack || !shown->IsKindOf(CControllerIK::ClassReg())) return ValueNone;
  const auto* controller = static_cast<const CControllerIK*>(shown);
  if (!controller->HasAngleChannel(_channel)) return ValueNone;
  const CAnimation* animation = stack->GetAnimation();
  // Without an animation the value is read at frame 0.
  const int frame = animation ? animation->GetCurrentTime() : 0;
  // Angles are kept in radians and shown in degrees: 1.5708 becomes 90. `out` may be null when the
  // caller wants only the state.
  if (out) *out = controller->GetInterpolValueAngle(_channel, stack, frame) * RadiansToDegrees;
  return StateOnKey();
}
