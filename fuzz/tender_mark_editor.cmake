# Stored marks with arbitrary metadata through the mark editor's controller
# and the mark hit functions. The photo-mark sources (photo_marks.cmake, read
# before this fragment) carry the geometry keys; the product's records come
# from takeoff_records.cmake.
set(mark_editor_fuzz_sources ${photo_mark_sources}
  ${CMAKE_SOURCE_DIR}/app/services/api/drawing_disagreement.cpp
  ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.cpp
  ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/pdf_measurement_editor_controller_properties.cpp
  ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/pdf_measurement_editor_controller_picks.cpp
  ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/pdf_measurement_editor_controller_reconciliation.cpp
  ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/mark_hit_testing.cpp)
quillory_fuzz(mark_editor_fuzz
  SOURCES mark_editor_fuzz.cpp ${mark_editor_fuzz_sources} $<TARGET_OBJECTS:takeoff_records_fuzz_models>
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
