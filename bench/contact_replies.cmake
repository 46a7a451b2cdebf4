# A page of 1,000 full contacts and a full funnel from reply text through the
# contract's checks to their records, against the bare parse of the same text.
if(TARGET vondi_crm)
  quillory_bench(contact_replies_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/contact_replies_bench.cpp
    DEPS vondi_crm)
endif()
