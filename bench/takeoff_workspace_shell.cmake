# The Takeoff tab of the tender page over a loopback tender of 2,000 line items
# and a 40-page drawing: the first frame of a restored three-panel layout, a
# visited tab fronted, a four-panel resize drag, the switcher over 20 tabs and
# a page turn. Run under xvfb-run -a -s "-screen 0 1920x1080x24".
if(TARGET app_screens_assessments_tender_page AND TARGET quillory_testing AND TARGET quillory_drawing_sheets)
  quillory_bench(takeoff_workspace_shell_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/takeoff_workspace_shell_bench.cpp
    DEPS app_screens_assessments_tender_page quillory_testing quillory_drawing_sheets)
endif()
