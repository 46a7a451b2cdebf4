# The photo measurement overlay's label painter: 300 finished measurements at
# full label detail in a 1920 × 1080 overlay, first paint, repaint after a
# hover change and the hover hit test, beside raw cairo and Pango.
if(QUILLORY_BENCH AND TARGET vondi_measurement AND TARGET quillory_recording_canvas)
  quillory_bench(photo_measurement_overlay_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/photo_measurement_overlay_bench.cpp
    DEPS vondi_measurement quillory_recording_canvas)
endif()
