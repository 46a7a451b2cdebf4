# The quote comparison over a 2,000-item scope and ten full quotes: the model,
# the view to its first frame, and one sideways sync. Run under xvfb-run -a.
if(TARGET app_screens_quotes_comparison)
  quillory_bench(quote_comparison_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/quote_comparison_bench.cpp
    DEPS app_screens_quotes_comparison engine_state)
endif()
