# A quote request reply laid out as the comparison shows it: columns, lines,
# rows, lowest bids, group sums, footer and texts, on arbitrary bodies.
quillory_fuzz(quote_comparison_fuzz
  SOURCES quote_comparison_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/quotes/quote_texts.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/quotes/quote_comparison_model.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
