# The contacts contract's checks, readers, write normalisation and confirmation
# on arbitrary replies, compiled for the target with the contact records.
quillory_fuzz(contact_replies_fuzz
  SOURCES contact_replies_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/crm/contact_contract.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/crm/contact_filters.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/crm/contact_list_records.cpp
          $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
