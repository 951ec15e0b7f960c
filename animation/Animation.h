#pragma once

#include "animation/CurveboardInfo.h"
#include "objectmodel/DataObject.h"
#include "scene/TimeBarInfo.h"

#include <cstdint>

// One animation of a character: its layers of keyed poses hang below it. While the timeline is not
// unified it keeps its own current frame and time-bar range; it also keeps the curve editor's value
// range.
class CAnimation : public CDataObject {
  POM_DATA_OBJECT(CAnimation)

 public:
  static CMemberStructAtom<int32_t> __CurrentTime;
  static CMemberStructAtom<CTimeBarInfo> __TimeBarInfo;
  static CMemberStructAtom<CCurveboardInfo> __CurveboardInfo;

  CAnimation();
  ~CAnimation() override;

  int32_t GetCurrentTime() const { return _currentTime; }
  const CTimeBarInfo& GetTimeBarInfo() const { return _timeBarInfo; }
  const CCurveboardInfo& GetCurveboardInfo() const { return _curveboardInfo; }

 private:
  int32_t _currentTime = 0;
  CTimeBarInfo _timeBarInfo;
  CCurveboardInfo _curveboardInfo;
};
