# A keystroke's search over 10,000 file entries beside a raw scan of the same
# text, folders of a 10,000-file library, and a tag filter bar of 200 tags
# built. Run under xvfb-run -a (the bar is a widget).
if(TARGET vondi_widgets_files)
  quillory_bench(files_data_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_data_bench.cpp
    DEPS vondi_widgets_files)
endif()
