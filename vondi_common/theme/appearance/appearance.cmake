# Included by the theme's CMakeLists: appearance/ is part of vondi_theme.
# The records read JSON with the records' read rules; the surface and the
# panel are gtkmm widgets on the scoped values of engine/ui.
target_link_libraries(vondi_theme PUBLIC vondi_models engine_ui)

if(QUILLORY_TESTS)
  file(GLOB appearance_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*_test.cpp)
  quillory_test(vondi_theme_appearance_tests
    SOURCES ${appearance_tests}
    DEPS vondi_theme quillory_testing)

  foreach(demo appearance_panel_demo hue_wheel_demo chrome_surface_demo)
    if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/demo/${demo}.cpp)
      add_executable(${demo} ${CMAKE_CURRENT_LIST_DIR}/demo/${demo}.cpp)
      target_link_libraries(${demo} PRIVATE quillory_base vondi_theme quillory_testing)
    endif()
  endforeach()
endif()
