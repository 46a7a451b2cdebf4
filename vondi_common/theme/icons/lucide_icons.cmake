# The Lucide icon font (npm lucide-static, pinned by third_party/lucide's lock
# file and installed there by scripts/setup): the build copies only the font
# and its licence into the bundle's data/fonts, beside the Material font.
set(LUCIDE_PACKAGE_DIR ${CMAKE_SOURCE_DIR}/third_party/lucide/node_modules/lucide-static)
set(LUCIDE_TTF ${LUCIDE_PACKAGE_DIR}/font/lucide.ttf)
set(LUCIDE_LICENSE ${LUCIDE_PACKAGE_DIR}/LICENSE)
# The package's own name -> code point list: the tests check the glyphs the code uses against it.
set(LUCIDE_CODEPOINTS_JSON ${LUCIDE_PACKAGE_DIR}/font/codepoints.json CACHE INTERNAL "Lucide code points by name")
if(NOT EXISTS ${LUCIDE_TTF} OR NOT EXISTS ${LUCIDE_LICENSE})
  message(FATAL_ERROR "The Lucide icon font is missing: run scripts/setup (npm ci in third_party/lucide)")
endif()

set(lucide_bundled ${BUNDLE_DATA_DIR}/fonts/lucide.ttf)
set(lucide_licence_bundled ${BUNDLE_DATA_DIR}/fonts/lucide.LICENSE)
add_custom_command(OUTPUT ${lucide_bundled} ${lucide_licence_bundled}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${LUCIDE_TTF} ${lucide_bundled}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${LUCIDE_LICENSE} ${lucide_licence_bundled}
  DEPENDS ${LUCIDE_TTF} ${LUCIDE_LICENSE}
  COMMENT "Copying the Lucide icon font into the bundle")
add_custom_target(lucide_icons_font DEPENDS ${lucide_bundled} ${lucide_licence_bundled})
