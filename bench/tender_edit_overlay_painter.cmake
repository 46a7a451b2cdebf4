# The edit overlay painter: frames over the kept image of the static layers
# and the full repaint beside cairo's own cost, on the generated page of the
# measurement painters.
if(QUILLORY_BENCH AND TARGET app_screens_assessments_tender_edit_overlay_painter AND TARGET measurement_bench_support)
  quillory_bench(edit_overlay_painter_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_overlay_painter_bench.cpp
    DEPS app_screens_assessments_tender_edit_overlay_painter measurement_bench_support)
endif()
