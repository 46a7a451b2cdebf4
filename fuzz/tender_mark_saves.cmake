# A drawing page's save reply and a scale save's reply through the viewer's
# save planning and the mark editor's adoption. The editor's sources are
# tender_mark_editor.cmake's, read before this fragment.
quillory_fuzz(tender_mark_saves_fuzz
  SOURCES tender_mark_saves_fuzz.cpp ${mark_editor_fuzz_sources}
          ${CMAKE_SOURCE_DIR}/app/services/api/annotation_mutation_result.cpp
          ${CMAKE_SOURCE_DIR}/app/services/api/api_reply.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/document_viewer_save_planning.cpp
          $<TARGET_OBJECTS:takeoff_records_fuzz_models> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
