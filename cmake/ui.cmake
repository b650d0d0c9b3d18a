# The front end: built by Vite into ui/dist, then compiled into the program as a
# table of brotli streams.
set(UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(UI_DIST ${UI_DIR}/dist)
file(GLOB_RECURSE UI_SOURCES CONFIGURE_DEPENDS ${UI_DIR}/src/*)
list(FILTER UI_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")
set(UI_STAMP ${CMAKE_BINARY_DIR}/generated/ui-built.stamp)

find_program(NPM npm REQUIRED)
add_custom_command(
  OUTPUT ${UI_STAMP}
  COMMAND ${NPM} run --silent build
  COMMAND ${CMAKE_COMMAND} -E touch ${UI_STAMP}
  WORKING_DIRECTORY ${UI_DIR}
  DEPENDS ${UI_SOURCES} ${UI_DIR}/index.html ${UI_DIR}/package.json ${UI_DIR}/vite.config.ts
          ${UI_DIR}/tsconfig.json
  COMMENT "Building the front end"
  VERBATIM)

add_executable(embed_assets ${CMAKE_SOURCE_DIR}/buildtools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM)

set(UI_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${UI_ASSETS_CPP}
  COMMAND embed_assets ${UI_DIST} ${UI_ASSETS_CPP}
  DEPENDS embed_assets ${UI_STAMP}
  COMMENT "Embedding the front end"
  VERBATIM)

add_library(qa_ui_assets STATIC ${UI_ASSETS_CPP})
target_include_directories(qa_ui_assets PUBLIC ${CMAKE_SOURCE_DIR}/src)
