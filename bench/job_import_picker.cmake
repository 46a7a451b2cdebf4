# The Fergus import picker at 2,000 loaded jobs: one more page appended with
# the header and footer recomputed, beside decoding that page. Run under xvfb-run -a.
if(TARGET app_screens_dashboard_widgets)
  quillory_bench(job_import_picker_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/job_import_picker_bench.cpp
    DEPS app_screens_dashboard_widgets engine_state)
endif()
