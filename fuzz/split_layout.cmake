# The stored split layout reader on arbitrary text, compiled for the target so
# it carries the instrumentation.
quillory_fuzz(split_layout_fuzz
  SOURCES split_layout_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/core/layout/split_layout_weights.cpp
  DEPS vondi_utils)
