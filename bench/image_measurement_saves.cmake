# Saving the image measurement view's marks and its polygon bookkeeping: a
# save of 500 marks planned and its body built, the same after one mark moved,
# the side-line rebuild over 200 polygons, and a vertex tap to its frame.
# Run under xvfb-run -a.
if(TARGET app_screens_assessments_image_measurement_view)
  quillory_bench(image_measurement_saves_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_measurement_saves_bench.cpp
    DEPS app_screens_assessments_image_measurement_view)
endif()
