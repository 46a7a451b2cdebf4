# Photo marks: save inputs and plans of 5,000 marks, their conversion to
# drawables with scaling, and the damage-box painter beside raw cairo.
if(QUILLORY_BENCH AND TARGET app_screens_assessments_widgets)
  quillory_bench(photo_marks_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/photo_marks_bench.cpp
    DEPS app_screens_assessments_widgets)
endif()
