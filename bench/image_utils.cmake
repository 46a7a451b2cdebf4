# Photos: the summary of a large JPEG and the compression of a large PNG, with
# the time their work keeps the main loop busy.
if(TARGET vondi_kit_utils)
  quillory_bench(image_utils_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_utils_bench.cpp
    DEPS vondi_kit_utils)
endif()
