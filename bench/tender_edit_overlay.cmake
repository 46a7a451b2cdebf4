# The edit overlay: deciding a press in the select tool, one move of a dragged
# mark and a hover frame over the kept image, on the generated page of the
# measurement painters.
if(QUILLORY_BENCH AND TARGET app_screens_assessments_tender_edit_overlay_state AND TARGET measurement_bench_support)
  quillory_bench(edit_overlay_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_overlay_bench.cpp
    DEPS app_screens_assessments_tender_edit_overlay_state measurement_bench_support)
endif()
