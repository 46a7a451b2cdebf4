# The site-visit attach dialog over 600 attachable visits: its first frame and a tick. Run under xvfb-run -a.
if(TARGET app_screens_inspections)
  quillory_bench(site_visit_cards_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/site_visit_cards_bench.cpp
    DEPS app_screens_inspections)
endif()
