# The material list with 5,000 groups: built from data to the first frame, a
# search keystroke, a view switch, and the order list of 5,000 lines. Run
# under xvfb-run -a.
if(TARGET app_screens_assessments_material_list)
  quillory_bench(material_list_tab_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/material_list_tab_bench.cpp
    DEPS app_screens_assessments_material_list engine_state)
endif()
