# The quote request page over a 2,000-item scope and 30 contractors: the data
# to its first frame, and a refresh that changes one contractor's status.
# Run under xvfb-run -a.
if(TARGET app_screens_quotes_detail)
  quillory_bench(quote_request_detail_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/quote_request_detail_bench.cpp
    DEPS app_screens_quotes_detail engine_state)
endif()
