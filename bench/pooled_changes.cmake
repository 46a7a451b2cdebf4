# The overlay pool: every derived value of 500 pooled changes.
if(TARGET app_models)
  quillory_bench(pooled_changes_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pooled_changes_bench.cpp
    DEPS app_models)
endif()
