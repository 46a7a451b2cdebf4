# The contractor cards over a 2,000-item scope: the submission's group totals,
# expanding the priced card, and toggling one card of thirty.
# Run under xvfb-run -a.
if(TARGET app_screens_quotes_detail)
  quillory_bench(contractor_cards_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/contractor_cards_bench.cpp
    DEPS app_screens_quotes_detail app_screens_quotes_model engine_state)
endif()
