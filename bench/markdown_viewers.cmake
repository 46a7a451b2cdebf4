# The markdown, editable markdown, HTML and e-mail viewers: a 200 KB markdown
# file to its first painted frame, the editor importing 200 KB, 1 MB of file
# HTML sanitised and a 50-attachment message to its frame, each beside the
# bare libraries in the same run. Run under xvfb-run -a.
if(TARGET app_screens_assessments_tender_widgets_viewers AND TARGET quillory_testing)
  quillory_pkg_modules(BENCH_MARKDOWN_VIEWERS gumbo pangocairo)
  quillory_bench(markdown_viewers_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_viewers_bench.cpp
    DEPS app_screens_assessments_tender_widgets_viewers quillory_testing quillory_demo_session
         PkgConfig::BENCH_MARKDOWN_VIEWERS cmark-gfm-extensions cmark-gfm)
endif()
