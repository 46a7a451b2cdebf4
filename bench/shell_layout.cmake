# The shell: switching between two top-level destinations (shell, sidebar and
# app bar updated) and resizing the window across 768 px. Run under xvfb-run -a.
if(TARGET app_core_shell)
  quillory_bench(shell_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_bench.cpp
    DEPS app_core_shell engine_router)
endif()
