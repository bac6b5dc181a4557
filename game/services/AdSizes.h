#pragma once
#include "platform/core/FieldCodec.h"
#include "platform/sdk/AdTypes.h"

namespace tc {

/// Size of the standard banners: the network's 320 x 50 banner, or its full-width smart banner.
enum class AdSizes { Banner = 0, SmartBanner = 1 };

/// Scene data writes the size as its number (0 or 1).
template <>
struct FieldCodec<AdSizes> {
  static void decode(const nlohmann::json& j, AdSizes& v, LoadContext& c) {
    c.expect(j.is_number_integer() && (j.get<int>() == 0 || j.get<int>() == 1), "a banner size, 0 or 1");
    v = static_cast<AdSizes>(j.get<int>());
  }
};

/// Scene data writes a banner position as its number: top 0, bottom 1, top-left 2, top-right 3,
/// bottom-left 4, bottom-right 5, centre 6.
template <>
struct FieldCodec<sdk::AdPosition> {
  static void decode(const nlohmann::json& j, sdk::AdPosition& v, LoadContext& c) {
    c.expect(j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() <= 6, "a banner position, 0 to 6");
    v = static_cast<sdk::AdPosition>(j.get<int>());
  }
};

}  // namespace tc
