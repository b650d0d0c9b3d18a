// The configuration data compiled in from config/.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qa {

std::string_view app_config_json();
std::string_view permissions_json();
std::span<const std::uint8_t> default_window_icon_rgba();  // 32 x 32, RGBA

}  // namespace qa
