# The record readers on arbitrary JSON. The record sources are compiled for
# the target so they carry the sanitizer and coverage instrumentation; the
# libraries below them are linked as they are.
# The JSON layer is compiled in too: its object wins over the library's copy.
file(GLOB fuzz_model_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/vondi_common/models/*.cpp)
list(APPEND fuzz_model_sources ${CMAKE_SOURCE_DIR}/vondi_common/utils/json.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/utils/json_scan.cpp)
# Kept out of this directory's unity batches (other targets here compile
# json.cpp too), which would otherwise drop them from this library and pull
# the JSON library's copy in beside the object here.
set_source_files_properties(${CMAKE_SOURCE_DIR}/vondi_common/utils/json.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/utils/json_scan.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
quillory_fuzz_objects(records_fuzz_models SOURCES ${fuzz_model_sources} DEPS ${fuzz_model_deps})
quillory_fuzz(records_fuzz
  SOURCES records_fuzz.cpp $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
# The assessment reader (and so nearly every record it embeds) and the
# structured-document envelope.
quillory_fuzz(assessment_fuzz
  SOURCES assessment_fuzz.cpp $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
