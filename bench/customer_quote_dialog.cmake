# The customer quote and quote request dialogs over a scope of 500 line items:
# opening to the first painted frame. Run under xvfb-run -a.
if(TARGET app_widgets_shared_customer_quote_dialog AND TARGET quillory_testing)
  quillory_bench(customer_quote_dialog_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/customer_quote_dialog_bench.cpp
    DEPS app_widgets_shared_customer_quote_dialog quillory_testing)
endif()
