# Uploads: hashing a large file before it is stored.
if(TARGET vondi_uploads)
  quillory_bench(upload_hash_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/upload_hash_bench.cpp
    DEPS vondi_uploads)
endif()
