# Document components: a long record list folded and opened, and a screenful
# of texts with references laid out and painted. Run under xvfb-run -a.
if(TARGET vondi_widgets_document)
  quillory_bench(document_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/document_bench.cpp
    DEPS vondi_widgets_document)
endif()
