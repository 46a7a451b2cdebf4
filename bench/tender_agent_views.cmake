# The clarifications drawer (200 cards to the first frame, a reload with one
# changed), the questions strip after an answer, and the summary pane with a
# 100 KB markdown summary beside bare cmark-gfm and Pango. Run under xvfb-run -a.
if(TARGET app_screens_assessments_tender_agent_views AND TARGET quillory_testing)
  quillory_pkg_modules(BENCH_TENDER_AGENT_VIEWS pangocairo)
  quillory_bench(tender_agent_views_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tender_agent_views_bench.cpp
    DEPS app_screens_assessments_tender_agent_views quillory_testing PkgConfig::BENCH_TENDER_AGENT_VIEWS
         cmark-gfm-extensions cmark-gfm)
endif()
