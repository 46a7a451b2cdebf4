# Stored marks and metadata through the measurement label texts and the
# overlay sources, in both unit systems. Their sources are compiled for the
# target, with the records, for the instrumentation.
set(painter_text_sources
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/measurement/measurement_units.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/measurement/annotation_overlay_data.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/measurement/mark_measurement_text.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/measurement/annotation_overlay_sources.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/theme/tokens/argb.cpp)
# The measurement swatch's colour texts, over the whole input: the swatch's
# header needs gtkmm's, nothing of its library.
list(APPEND painter_text_sources
  ${CMAKE_SOURCE_DIR}/vondi_common/utils/hex_color.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/takeoff/measurement_swatch_hex.cpp)
quillory_fuzz(painter_texts_fuzz
  SOURCES painter_texts_fuzz.cpp ${painter_text_sources} $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} PkgConfig::GTKMM)
