# Download file names, archive names and archive entry names on arbitrary
# input, compiled for the target so they carry the instrumentation.
find_package(PkgConfig REQUIRED)
quillory_pkg_modules(FUZZ_FILES_DOWNLOAD_ZIP libzip)
set(fuzz_files_download_deps vondi_models vondi_storage vondi_logging vondi_utils engine_async
    PkgConfig::FUZZ_FILES_DOWNLOAD_ZIP)
quillory_fuzz_objects(files_download_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/vondi_common/uploads/document_download_service.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/uploads/archive_download_service.cpp
  DEPS ${fuzz_files_download_deps})
quillory_fuzz(files_download_fuzz
  SOURCES files_download_fuzz.cpp $<TARGET_OBJECTS:files_download_fuzz_sources>
  DEPS ${fuzz_files_download_deps})
