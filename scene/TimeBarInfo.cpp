/*
 * Sets up the static serializer that stores CTimeBarInfo whole, guarded by a compile-time check of
 * its size.
 */
#include "scene/TimeBarInfo.h"

#include "objectmodel/SerializerT.h"

#include <type_traits>

static_assert(std::is_trivially_copyable_v<CTimeBarInfo> && sizeof(CTimeBarInfo) == 16,
              "CTimeBarInfo is stored as its 16 bytes");

namespace {
CSerializerWhole<CTimeBarInfo> s_timeBarInfo("CTimeBarInfo");
}  // namespace
