# The stored appearance record's reader on arbitrary text: the bounded parse,
# both record readers and the gradient reader, compiled for the target so they
# carry the instrumentation; the shared records come from models.cmake. The
# active gradient's header colours come from the theme builder, which needs
# its colour, token and extension sources (no GTK); vondi_theme itself would
# bring a second copy of the readers above.
file(GLOB fuzz_ui_preferences_theme_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/vondi_common/theme/color/*.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/theme/tokens/*.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/theme/extensions/*.cpp)
set(fuzz_ui_preferences_sources
  ${CMAKE_SOURCE_DIR}/vondi_common/theme/appearance/gradient_config.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/theme/appearance/ui_preferences.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/theme/app_theme.cpp
  ${fuzz_ui_preferences_theme_sources}
  ${CMAKE_SOURCE_DIR}/app/core/app_ui_preferences.cpp)
quillory_fuzz(ui_preferences_fuzz
  SOURCES ui_preferences_fuzz.cpp ${fuzz_ui_preferences_sources} $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
