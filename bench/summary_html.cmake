# HTML summaries: a 200 KB fragment sanitised and placed in its page, one frame
# coverage check with 64 samples, and the first height report of a 50 KB
# summary in a warm web view. Run under xvfb-run -a.
if(TARGET vondi_widgets_html AND TARGET quillory_plugin_testing)
  quillory_bench(summary_html_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/summary_html_bench.cpp
    DEPS vondi_widgets_html vondi_widgets web_view_plugin quillory_plugin_testing quillory_testing)
endif()
