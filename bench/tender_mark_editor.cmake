# The mark editor on the generated page of the measurement painters: one
# pointer event's hit testing, and an undo with the reads of the next repaint.
if(QUILLORY_BENCH AND TARGET app_screens_assessments_tender_mark_editor AND TARGET measurement_bench_support)
  quillory_bench(mark_editor_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mark_editor_bench.cpp
    DEPS app_screens_assessments_tender_mark_editor measurement_bench_support)
endif()
