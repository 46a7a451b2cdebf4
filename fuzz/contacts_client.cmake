# Every contacts operation's reply decoding on arbitrary bodies: the client's
# source compiled for the target with the contact contract and records.
quillory_fuzz_objects(contacts_client_fuzz_decoders
  SOURCES ${CMAKE_SOURCE_DIR}/vondi_common/crm/contacts_api.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/crm/contact_contract.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/crm/contact_filters.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/crm/contact_list_records.cpp
  DEPS ${fuzz_model_deps})
quillory_fuzz(contacts_client_fuzz
  SOURCES contacts_client_fuzz.cpp $<TARGET_OBJECTS:contacts_client_fuzz_decoders> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps})
