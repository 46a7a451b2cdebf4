# The list replies of the record, claim, policy and property holders, and the
# file-library folders built from them.
set(fuzz_domain_files_sources
  ${CMAKE_SOURCE_DIR}/app/services/providers/record_lists.cpp
  ${CMAKE_SOURCE_DIR}/app/screens/records/record_item.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/user_files_folders.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/files_text.cpp)
# Included before models.cmake (fragments go in name order): the record
# objects come from there by target name, their libraries are named here.
set(fuzz_domain_files_deps vondi_utils vondi_config vondi_logging vondi_api vondi_error vondi_providers vondi_storage
    engine_state PkgConfig::GTK)
quillory_fuzz_objects(domain_files_fuzz_lists SOURCES ${fuzz_domain_files_sources} DEPS ${fuzz_domain_files_deps})
quillory_fuzz(domain_files_fuzz
  SOURCES domain_files_fuzz.cpp $<TARGET_OBJECTS:domain_files_fuzz_lists> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_domain_files_deps})
