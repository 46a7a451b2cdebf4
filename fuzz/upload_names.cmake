# Arbitrary names through the upload type filter, its message, object key
# naming and the allow-list, compiled for the target so they carry the
# instrumentation.
quillory_fuzz(upload_names_fuzz
  SOURCES upload_names_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/storage/supported_upload_types.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/storage/platform_file.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/uploads/base_upload_names.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/api/http_response.cpp
  DEPS vondi_logging vondi_utils engine_async)
