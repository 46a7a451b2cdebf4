# Material schedules read from arbitrary bytes, on through the material
# list's shares, families, merchant cards and order lists, and arbitrary
# texts as product-source addresses.
quillory_fuzz_objects(material_list_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/material/material_list_model.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/material/material_figures.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/widgets/line_items/qs_format.cpp
          ${CMAKE_SOURCE_DIR}/app/services/api/resource_schedule_api.cpp
          ${CMAKE_SOURCE_DIR}/app/services/api/api_reply.cpp
          ${CMAKE_SOURCE_DIR}/app/models/record_read.cpp
  DEPS vondi_models ${fuzz_model_deps})
quillory_fuzz(material_list_fuzz
  SOURCES material_list_fuzz.cpp $<TARGET_OBJECTS:material_list_fuzz_sources>
  DEPS vondi_models ${fuzz_model_deps})
