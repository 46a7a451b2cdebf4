# The group detail view over 500 summary children and 2,000 leaves, and its
# scope chips. Run under xvfb-run -a.
if(TARGET app_screens_assessments_widgets_group_detail)
  quillory_bench(group_detail_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/group_detail_bench.cpp
    DEPS app_screens_assessments_widgets_group_detail engine_state)
endif()
