# Dropping twenty 8 MB photos onto the photo panel (the main loop's longest
# stall while they are read and previewed) and the photo picker over 500
# assessments (open to first painted list). Run under xvfb-run -a.
if(TARGET app_screens_assessments_image_panel AND TARGET quillory_testing AND TARGET quillory_demo_session)
  quillory_bench(image_drop_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_drop_bench.cpp
    DEPS app_screens_assessments_image_panel quillory_testing quillory_demo_session)
endif()
