# The application configuration, the window's permissions and the default
# window icon, compiled in so nothing of them is read from disk at run time.
set(CONFIG_JSON ${CMAKE_SOURCE_DIR}/config/app.json)
set(CONFIG_PERMISSIONS ${CMAKE_SOURCE_DIR}/config/permissions.json)
set(CONFIG_ICON ${CMAKE_SOURCE_DIR}/config/icons/32x32.rgba)
set(CONFIG_GENERATED ${CMAKE_BINARY_DIR}/generated/config_data.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CONFIG_JSON} ${CONFIG_PERMISSIONS} ${CONFIG_ICON})

file(READ ${CONFIG_JSON} CONFIG_JSON_TEXT)
file(READ ${CONFIG_PERMISSIONS} CONFIG_PERMISSIONS_TEXT)
file(READ ${CONFIG_ICON} CONFIG_ICON_HEX HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," CONFIG_ICON_BYTES "${CONFIG_ICON_HEX}")
file(CONFIGURE OUTPUT ${CONFIG_GENERATED} CONTENT [=[
#include "lib/config_data.h"

namespace qa {

std::string_view app_config_json() {
    static constexpr char text[] = R"qa_config(@CONFIG_JSON_TEXT@)qa_config";
    return {text, sizeof text - 1};
}

std::string_view permissions_json() {
    static constexpr char text[] = R"qa_config(@CONFIG_PERMISSIONS_TEXT@)qa_config";
    return {text, sizeof text - 1};
}

std::span<const std::uint8_t> default_window_icon_rgba() {
    static constexpr std::uint8_t bytes[] = {@CONFIG_ICON_BYTES@};
    return bytes;
}

}  // namespace qa
]=] @ONLY)

add_library(qa_config STATIC ${CONFIG_GENERATED})
target_include_directories(qa_config PUBLIC ${CMAKE_SOURCE_DIR}/src)
