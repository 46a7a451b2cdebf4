# Local calendar dates: text to a local midnight and back.
if(TARGET vondi_utils)
  quillory_bench(local_dates_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_dates_bench.cpp
    DEPS vondi_utils)
endif()
