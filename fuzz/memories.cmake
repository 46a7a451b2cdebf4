# The memory client's reply readers over arbitrary bodies, and each memory read
# written back and read again; compiled for the target so they carry the
# instrumentation.
quillory_fuzz(memories_fuzz
  SOURCES memories_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/memory/memory.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/memory/memory_replies.cpp
  DEPS vondi_models ${fuzz_model_deps})
