# The assessment page's quote requests tab over 2,000 contractor quotes in 200
# requests: grouping and picks, both views to their first frame, and one pick.
# Run under xvfb-run -a.
if(TARGET app_screens_quotes_requests_tab)
  quillory_bench(quote_requests_tab_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/quote_requests_tab_bench.cpp
    DEPS app_screens_quotes_requests_tab app_screens_quotes_groups engine_state)
endif()
