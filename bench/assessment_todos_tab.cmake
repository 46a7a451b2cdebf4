# The to-dos tab over 2,000 to-dos of three types and ten owners: first paint,
# and a type chip or owner filter switched until painted. Run under xvfb-run -a.
if(TARGET app_screens_assessments_todos_tab AND TARGET quillory_testing)
  quillory_bench(assessment_todos_tab_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/assessment_todos_tab_bench.cpp
    DEPS app_screens_assessments_todos_tab quillory_testing)
endif()
