# The dashboard figures' and the ticket list's reply decoders, on the
# product clients' and the records' instrumented objects (their fragments
# come later in the list; the generator expressions resolve at the end).
set(fuzz_domain_lists_deps vondi_utils vondi_config vondi_logging vondi_api vondi_error vondi_providers
    vondi_storage engine_state vondi_models_chat vondi_services_chat)
quillory_fuzz_objects(domain_lists_fuzz_decoders
  SOURCES ${CMAKE_SOURCE_DIR}/app/services/providers/dashboard_figures.cpp
          ${CMAKE_SOURCE_DIR}/app/services/providers/ticket_replies.cpp
  DEPS ${fuzz_domain_lists_deps})
quillory_fuzz(domain_lists_fuzz
  SOURCES domain_lists_fuzz.cpp $<TARGET_OBJECTS:domain_lists_fuzz_decoders>
          $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_domain_lists_deps} ${fuzz_client_deps})
