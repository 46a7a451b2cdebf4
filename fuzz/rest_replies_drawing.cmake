# The drawing tools, take-off, CAD, message preview, run dispatch and summary
# decoders on arbitrary bodies; the clients' objects come from rest_replies.cmake.
quillory_fuzz(drawing_replies_fuzz
  SOURCES drawing_replies_fuzz.cpp $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_rest_deps})
