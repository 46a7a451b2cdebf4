# The report, template, snippet, sharing, site-visit, rate library and
# company clients' reply decoders on arbitrary bodies; the clients' objects
# come from rest_replies.cmake.
quillory_fuzz(report_replies_fuzz
  SOURCES report_replies_fuzz.cpp $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_rest_deps})
