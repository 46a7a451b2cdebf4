# The take-off file list with 2,000 files (first frame, scrolling, one status
# changing) and the file picker over a folder of 5,000 (first frame, a tick).
# Run under xvfb-run -a.
if(TARGET app_screens_assessments_tender_file_widgets)
  quillory_bench(takeoff_file_library_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/takeoff_file_library_bench.cpp
    DEPS app_screens_assessments_tender_file_widgets quillory_testing)
endif()
