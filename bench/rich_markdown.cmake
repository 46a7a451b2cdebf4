# The rich markdown editor: 200 KB of markdown imported and exported beside
# bare cmark-gfm parsing and rendering it, a keystroke and a toolbar toggle in
# that document to the view's next frame, and the editor opening it. Run
# under xvfb-run -a.
if(TARGET app_widgets_markdown AND TARGET quillory_testing)
  quillory_bench(rich_markdown_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rich_markdown_bench.cpp
    DEPS app_widgets_markdown quillory_testing cmark-gfm-extensions cmark-gfm)
endif()
