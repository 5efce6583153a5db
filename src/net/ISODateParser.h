#pragma once

#include "model/Date.h"

#include <optional>
#include <string_view>

namespace tallyglass {

// The three textual date forms the services use, each read strictly over the whole text.
namespace ISODateParser {
// 2025-03-14T09:26:53.589Z or …53.5+02:00: fractional seconds required.
std::optional<Date> isoFractional(std::string_view text);
// 2025-03-14T09:26:53Z or 2025-03-14T09:26:53+02:00: no fractional seconds.
std::optional<Date> isoPlain(std::string_view text);
// 2025-03-14: midnight UTC of that day.
std::optional<Date> day(std::string_view text);
}  // namespace ISODateParser

}  // namespace tallyglass
