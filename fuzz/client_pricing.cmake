# Contacts pages, the create reply and price-list replies through their
# readers, the contact field's matching and the client pricing controller.
quillory_fuzz_objects(client_pricing_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/vondi_common/crm/finance_contacts.cpp
          ${CMAKE_SOURCE_DIR}/app/widgets/shared/client_pricing_controller.cpp
  DEPS ${fuzz_model_deps} engine_async)
quillory_fuzz(client_pricing_fuzz
  SOURCES client_pricing_fuzz.cpp $<TARGET_OBJECTS:client_pricing_fuzz_sources>
          $<TARGET_OBJECTS:pricing_fuzz_client> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_model_deps} engine_async)
