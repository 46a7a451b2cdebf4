# The drawing viewer over the generated A1 sheet with the painters' 5,000-mark
# page: pan and zoom frames, the mark layer after one change against the raw
# cairo cost of the same paths, and the marks popover on 1,000 marks. Run
# under xvfb-run -a -s "-screen 0 1920x1080x24".
if(QUILLORY_BENCH AND TARGET app_screens_assessments_tender_widgets AND TARGET quillory_testing
   AND TARGET measurement_bench_support)
  quillory_bench(tender_drawing_viewer_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tender_drawing_viewer_bench.cpp
    DEPS app_screens_assessments_tender_widgets quillory_testing quillory_demo_session quillory_drawing_sheets
         quillory_recording_canvas measurement_bench_support)
endif()
