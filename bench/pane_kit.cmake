# The pane kit's money and number texts for a list of 10,000 values (goal: under 5 ms).
if(TARGET app_screens_assessments_pane_kit)
  quillory_bench(pane_kit_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pane_kit_bench.cpp
    DEPS app_screens_assessments_pane_kit benchmark::benchmark_main)
endif()
