# A page of 50 simple cards in the entity-list grid re-laid out across its
# 700 px boundary, against the same widgets in a plain Gtk::Grid. Run under xvfb-run -a.
# Also: a page of entity cards in each shape against plain labels, and 60
# dashboard assessment cards in the grid.
if(TARGET vondi_widgets AND TARGET app_screens_assessments_views)
  quillory_bench(entity_list_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/entity_list_bench.cpp
    DEPS vondi_widgets engine_state app_screens_assessments_views)
endif()
