# The JSON reader and writer: parse, write and parse again. The JSON source is
# compiled into the target so it carries the instrumentation.
quillory_fuzz(json_fuzz
  SOURCES json_fuzz.cpp ${CMAKE_SOURCE_DIR}/vondi_common/utils/json.cpp
  DEPS Boost::json Threads::Threads)
