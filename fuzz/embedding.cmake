# The codec sources are compiled straight into the target so they carry the
# sanitizer and coverage instrumentation.
quillory_pkg_modules(FUZZ_GLIB glib-2.0)
quillory_fuzz(codec_fuzz
  SOURCES codec_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/engine/embedding/fl_value.cpp
    ${CMAKE_SOURCE_DIR}/engine/embedding/standard_codec.cpp
  DEPS PkgConfig::FUZZ_GLIB)
