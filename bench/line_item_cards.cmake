# Line-item cards and group headers built and laid out. Run under xvfb-run -a.
if(TARGET app_screens_assessments_widgets_line_items)
  quillory_bench(line_item_cards_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_cards_bench.cpp
    DEPS app_screens_assessments_widgets_line_items)
endif()
