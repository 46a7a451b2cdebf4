# The image measurement view on an 8000 x 6000 photo: opening it against the
# raw decode, zoom frames, rebuilding 500 entries and one label hit test. Run under xvfb-run -a.
if(TARGET app_screens_assessments_image_measurement_view)
  quillory_bench(image_measurement_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_measurement_bench.cpp
    DEPS app_screens_assessments_image_measurement_view)
endif()
