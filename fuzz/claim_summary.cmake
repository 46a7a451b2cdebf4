# The claim summary prompt over arbitrary event, session and message JSON,
# on the records' and the chat records' instrumented objects.
quillory_fuzz(claim_summary_fuzz
  SOURCES claim_summary_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/services/handlers/claim_summary_prompt.cpp
          $<TARGET_OBJECTS:chat_chatrest_fuzz_sources> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_chatrest_deps})
