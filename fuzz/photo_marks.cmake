# Stored marks through the photo-mark conversion, scaling, figures and save
# planning, against held marks read from a second part of the input. The
# measurement sources are painter_texts.cmake's, read before this fragment.
set(photo_mark_sources ${painter_text_sources}
  ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/measurement_annotation_converter.cpp
  ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/measurement_scaling_helper.cpp
  ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/measurement_result_inputs.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/painter/drawables.cpp)
quillory_fuzz(photo_marks_fuzz
  SOURCES photo_marks_fuzz.cpp ${photo_mark_sources} $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
