#include "animation/Animation.h"

#include "objectmodel/DataObjectRegistration.h"

namespace {
constexpr uint32_t ViewState =
    CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored | CMemberAtomBase::FlagNoUndo;
}  // namespace

POM_DATA_OBJECT_CLASS(CAnimation, CDataObject, "Animation", 0, "Animation");
POM_MEMBER(CAnimation, CurrentTime, _currentTime, CMemberAtomBase::FlagNotModification);
POM_MEMBER(CAnimation, TimeBarInfo, _timeBarInfo, ViewState);
POM_MEMBER(CAnimation, CurveboardInfo, _curveboardInfo, ViewState);

CAnimation::CAnimation() = default;

CAnimation::~CAnimation() = default;
