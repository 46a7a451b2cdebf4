# The file browser's data on arbitrary input: entries of decoded files and
# photos, search, type detection, library entries, folders and their sort,
# tag cleaning and page-role summaries.
set(fuzz_files_data_sources
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/files_data.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/files_text.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/file_tags.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/file_type_utils.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/files_enums.cpp
  ${CMAKE_SOURCE_DIR}/vondi_common/widgets/files/user_files_folders.cpp)
set(fuzz_files_data_deps vondi_utils vondi_config vondi_logging vondi_api vondi_error vondi_providers vondi_storage
    engine_state PkgConfig::GTK)
quillory_fuzz_objects(files_data_fuzz_sources SOURCES ${fuzz_files_data_sources} DEPS ${fuzz_files_data_deps})
quillory_fuzz(files_data_fuzz
  SOURCES files_data_fuzz.cpp $<TARGET_OBJECTS:files_data_fuzz_sources> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_files_data_deps})
