# The page of one customer quote over a 2,000-item scope: the data to its
# first frame. Run under xvfb-run -a.
if(TARGET app_screens_quotes_customer_detail)
  quillory_bench(customer_quote_detail_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/customer_quote_detail_bench.cpp
    DEPS app_screens_quotes_customer_detail engine_state)
endif()
