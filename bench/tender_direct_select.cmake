# The direct-select overlay: one press on the generated page of the
# measurement painters, in reading and in editing mode.
if(QUILLORY_BENCH AND TARGET app_screens_assessments_tender_direct_select AND TARGET measurement_bench_support)
  quillory_bench(direct_select_overlay_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/direct_select_overlay_bench.cpp
    DEPS app_screens_assessments_tender_direct_select measurement_bench_support)
endif()
