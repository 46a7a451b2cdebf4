# The free-hand painter: a 300-event stroke drawn over 500 committed drawables
# at 1920 x 1080, each frame, and undoing it. Run under xvfb-run -a.
if(TARGET vondi_painter_view)
  quillory_bench(painter_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/painter_bench.cpp
    DEPS vondi_painter_view)
endif()
