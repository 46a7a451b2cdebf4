# The supplier picker over one page of 100 suppliers and subcontractors: the
# first frame and a search keystroke. Run under xvfb-run -a.
if(TARGET app_widgets_shared AND TARGET quillory_testing)
  quillory_bench(supplier_picker_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/supplier_picker_bench.cpp
    DEPS app_widgets_shared quillory_testing)
endif()
