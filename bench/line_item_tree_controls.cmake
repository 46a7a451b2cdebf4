# The line-item tree's controls and the Line Items tab at 10,000 items: the
# search from its debounce to the frame, one level expanded to the frame, and
# the tag picker opened with 300 tags. Run under xvfb-run -a.
if(TARGET app_screens_assessments_tender_page AND TARGET quillory_testing)
  quillory_bench(line_item_tree_controls_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_tree_controls_bench.cpp
    DEPS app_screens_assessments_tender_page quillory_testing)
endif()
