# The add and edit line-item dialogs from opening to their first painted frame,
# and a keystroke in a number field to the repainted preview. Run under xvfb-run -a.
if(TARGET app_screens_assessments_widgets_line_item_dialogs AND TARGET quillory_testing)
  quillory_bench(line_item_dialogs_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_item_dialogs_bench.cpp
    DEPS app_screens_assessments_widgets_line_item_dialogs quillory_testing vondi_theme)
endif()
