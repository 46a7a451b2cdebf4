# The assessment picker over 3,000 assessments: its first frame and a search
# keystroke to its frame. Run under xvfb-run -a.
if(TARGET app_screens_reports_widgets AND TARGET quillory_testing)
  quillory_bench(reports_widgets_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/reports_widgets_bench.cpp
    DEPS app_screens_reports_widgets quillory_testing)
endif()
