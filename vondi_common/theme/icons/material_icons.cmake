# The Material Icons font (Debian's fonts-material-design-icons-iconfont): the
# build copies the TTF into the bundle's data/fonts and generates the name ->
# code-point table that material_icons.cpp includes from the font's own list.
find_file(MATERIAL_ICONS_TTF MaterialIcons-Regular.ttf
  PATHS /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH)
find_file(MATERIAL_ICONS_SCSS _variables.scss
  PATHS /usr/share/fonts-material-design-icons-iconfont/scss NO_DEFAULT_PATH)
if(NOT MATERIAL_ICONS_TTF OR NOT MATERIAL_ICONS_SCSS)
  message(FATAL_ERROR "The Material icons font is missing: run scripts/setup (fonts-material-design-icons-iconfont)")
endif()

set(MATERIAL_ICONS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(material_icon_table ${MATERIAL_ICONS_GENERATED_DIR}/vondi_common/theme/icons/material_icon_table.inc)
set(material_icons_bundled ${BUNDLE_DATA_DIR}/fonts/MaterialIcons-Regular.ttf)
add_custom_command(OUTPUT ${material_icon_table}
  COMMAND ${CMAKE_COMMAND} -DSCSS=${MATERIAL_ICONS_SCSS} -DOUT=${material_icon_table}
          -P ${CMAKE_CURRENT_LIST_DIR}/material_icon_table.cmake
  DEPENDS ${MATERIAL_ICONS_SCSS} ${CMAKE_CURRENT_LIST_DIR}/material_icon_table.cmake
  COMMENT "Generating the Material icon name table")
# The font's licence (Apache-2.0) travels with it, where the system kept its docs.
set(material_icons_copyright /usr/share/doc/fonts-material-design-icons-iconfont/copyright)
set(material_icons_outputs ${material_icons_bundled})
set(material_icons_copy COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MATERIAL_ICONS_TTF} ${material_icons_bundled})
set(material_icons_inputs ${MATERIAL_ICONS_TTF})
if(EXISTS ${material_icons_copyright})
  set(material_icons_licence ${BUNDLE_DATA_DIR}/fonts/MaterialIcons-Regular.copyright)
  list(APPEND material_icons_outputs ${material_icons_licence})
  list(APPEND material_icons_copy COMMAND ${CMAKE_COMMAND} -E copy_if_different ${material_icons_copyright} ${material_icons_licence})
  list(APPEND material_icons_inputs ${material_icons_copyright})
endif()
add_custom_command(OUTPUT ${material_icons_outputs}
  ${material_icons_copy}
  DEPENDS ${material_icons_inputs}
  COMMENT "Copying the Material icons font into the bundle")
add_custom_target(material_icons_font DEPENDS ${material_icon_table} ${material_icons_bundled})

# Adding the bundled font to the process's fontconfig and telling Pango about it.
quillory_pkg_modules(MATERIAL_ICONS_FONTCONFIG fontconfig pangoft2)
