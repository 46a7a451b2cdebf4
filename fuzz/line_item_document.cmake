# Line items read from any JSON through their document datasets and the
# assessment reference resolver.
quillory_fuzz_objects(line_item_document_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/assessments/line_item_document_data.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/document/assessment_references.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/line_items/qs_format.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/remote_ui/remote_ui_host_value.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/remote_ui/remote_ui_value.cpp
  DEPS ${fuzz_model_deps})
quillory_fuzz(line_item_document_fuzz
  SOURCES line_item_document_fuzz.cpp $<TARGET_OBJECTS:line_item_document_fuzz_sources>
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
