# Start-up: build/bundle/quillory against a bare GTK 3 window, started the same
# way on the same X server (run it under xvfb-run -a). Built in CI, not run there.
if(TARGET quillory)
  quillory_pkg_modules(STARTUP_X11 x11 xext xdamage)

  add_executable(startup_bare_window ${CMAKE_CURRENT_LIST_DIR}/startup_window.c)
  target_link_libraries(startup_bare_window PRIVATE PkgConfig::GTK)
  set_target_properties(startup_bare_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

  quillory_bench(startup_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp
    DEPS PkgConfig::STARTUP_X11)
  if(TARGET startup_bench)
    target_compile_definitions(startup_bench PRIVATE
      QUILLORY_PROGRAM="$<TARGET_FILE:quillory>"
      BARE_WINDOW_PROGRAM="$<TARGET_FILE:startup_bare_window>")
    add_dependencies(startup_bench quillory startup_bare_window)
  endif()
endif()
