# "Your sections" with 1,000 saved sections: the first frame, and a reload
# with one section changed. Run under xvfb-run -a.
if(TARGET app_screens_inspections)
  quillory_bench(saved_sections_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/saved_sections_bench.cpp
    DEPS app_screens_inspections app_services_inspection engine_state engine_ui)
endif()
