# The contractor dialog over one page of 100 contacts and the attachment
# picker over 600 photos and 150 files: first frames, a search keystroke and a
# tick. Run under xvfb-run -a.
if(TARGET app_screens_quotes_contractor_dialogs AND TARGET quillory_testing)
  quillory_bench(quote_dialogs_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/quote_dialogs_bench.cpp
    DEPS app_screens_quotes_contractor_dialogs app_screens_quotes_attachment_picker quillory_testing)
endif()
