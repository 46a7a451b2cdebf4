# Stored marks through the photo-mark conversion, scaling, figures and save
# planning, against held marks read from a second part of the input.
set(photo_mark_sources
  ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/measurement_annotation_converter.cpp
  ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/measurement_scaling_helper.cpp
  ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/measurement_result_inputs.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/painter/drawables.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/measurement/measurement_units.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/measurement/annotation_overlay_data.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/measurement/mark_measurement_text.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/theme/tokens/argb.cpp)
quillory_fuzz(photo_marks_fuzz
  SOURCES photo_marks_fuzz.cpp ${photo_mark_sources} $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
