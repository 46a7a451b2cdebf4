# The server drawing tools' reply handling: a trace reply of 500 regions read,
# added to the mark editor in one step and summed up in its toast.
if(QUILLORY_BENCH AND TARGET app_screens_assessments_tender_mark_editor)
  quillory_bench(tender_drawing_tools_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tender_drawing_tools_bench.cpp
            ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/drawing_tool_toasts.cpp
    DEPS app_screens_assessments_tender_mark_editor)
endif()
