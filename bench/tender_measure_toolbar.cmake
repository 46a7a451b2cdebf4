# The drawing viewer's measure toolbar: a selection change on a page of 5,000
# marks, and a measure session opened on such a page up to the toolbar's first frame.
if(QUILLORY_BENCH AND TARGET app_screens_assessments_tender_widgets AND TARGET measurement_bench_support)
  quillory_bench(measure_toolbar_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/measure_toolbar_bench.cpp
    DEPS app_screens_assessments_tender_widgets measurement_bench_support)
endif()
