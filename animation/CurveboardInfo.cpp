/*
 * Defines the serializer that stores a curve window.
 */
#include "animation/CurveboardInfo.h"

#include "objectmodel/SerializerT.h"

#include <type_traits>

// An added member would change the stored size.
static_assert(std::is_trivially_copyable_v<CCurveboardInfo> && sizeof(CCurveboardInfo) == 8,
              "CCurveboardInfo is stored as its 8 bytes");

namespace {
CSerializerWhole<CCurveboardInfo> s_curveboardInfo("CCurveboardInfo");
}  // namespace
