# The capture-file scan of the audio encoder plug-in, compiled into the target
# so it carries the sanitizer instrumentation.
quillory_fuzz(adts_scan_fuzz
  SOURCES adts_scan_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/plugins/sonvelle/codec/adts.cpp)
