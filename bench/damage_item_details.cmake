# The damage item details view of an item with 200 code compliance entries and
# 20 KB of markdown: shown to its first paint beside that markdown alone and
# the entries' labels laid out with Pango, and one changed fact to the frame.
# Run under xvfb-run -a.
if(TARGET app_screens_assessments_details_tab)
  quillory_bench(damage_item_details_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/damage_item_details_bench.cpp
    DEPS app_screens_assessments_details_tab app_widgets_markdown)
endif()
