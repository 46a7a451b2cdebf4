# Stored marks painted by the annotation overlay painter onto a small image
# surface, at several zooms and every label detail.
quillory_pkg_modules(FUZZ_OVERLAY_CAIRO pangocairo cairo glib-2.0)
file(GLOB overlay_painter_sources ${CMAKE_SOURCE_DIR}/vondi_common/widgets/measurement/*.cpp)
# The photo overlay's widget needs the UI engine; its painters stay in.
list(FILTER overlay_painter_sources EXCLUDE REGEX "/measurement_overlay\\.cpp$")
quillory_fuzz(overlay_painter_fuzz
  SOURCES overlay_painter_fuzz.cpp ${overlay_painter_sources} ${CMAKE_SOURCE_DIR}/vondi_common/theme/tokens/argb.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} PkgConfig::FUZZ_OVERLAY_CAIRO)
