# The line-item details view of an item with 200 measurement references on 20
# pages, 50 citations and a compiled document: opened to its first paint, and a
# hover moved between measurement rows. Run under xvfb-run -a.
if(TARGET app_screens_assessments_widgets_line_item_details_view AND TARGET quillory_testing)
  quillory_bench(line_item_details_view_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_details_view_bench.cpp
    DEPS app_screens_assessments_widgets_line_item_details_view quillory_remote_ui_compiler quillory_testing)
endif()
