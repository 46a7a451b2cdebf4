# An import run of 10,000 results and 500 failures: decoded against the bare
# parse of its reply, and the progress view moved from one reading to the next.
# Run under xvfb-run -a.
if(TARGET app_screens_dashboard_widgets)
  quillory_bench(import_progress_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/import_progress_bench.cpp
    DEPS app_screens_dashboard_widgets vondi_services vondi_theme engine_state)
endif()
