# The commercial register read from arbitrary bodies, then labelled, summarised,
# filtered and its status list made. After domain_quotes.cmake, whose decoder
# objects it shares.
quillory_fuzz(commercial_register_fuzz
  SOURCES commercial_register_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/commercial/commercial_presentation.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/commercial/commercial_register_filters.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/quotes/quote_texts.cpp
          $<TARGET_OBJECTS:domain_quotes_fuzz_decoders>
          $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_domain_quotes_deps} ${fuzz_client_deps})
