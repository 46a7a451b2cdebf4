# The review queue, the review rights and a review's reply over arbitrary
# bodies, with the review rows the section shows of a queue that read;
# compiled for the target so they carry the instrumentation.
quillory_fuzz(memory_review_fuzz
  SOURCES memory_review_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/memory/memory.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/memory/memory_replies.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/memory/widgets/memory_view_layout.cpp
  DEPS vondi_models ${fuzz_model_deps})
