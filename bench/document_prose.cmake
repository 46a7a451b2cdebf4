# Prose with formulas and references parsed and laid out, and one formula
# typeset. Run under xvfb-run -a.
if(TARGET vondi_widgets_document)
  quillory_bench(document_prose_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/document_prose_bench.cpp
    DEPS vondi_widgets_document)
endif()
