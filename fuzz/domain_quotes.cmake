# The to-do, quote and commercial-document holders' reply decoders on
# arbitrary bodies. Their sources are compiled for the target; the product
# clients and records come from the objects the REST reply target builds.
set(fuzz_domain_quotes_sources
  ${CMAKE_SOURCE_DIR}/app/services/providers/todo_pages.cpp
  ${CMAKE_SOURCE_DIR}/app/services/providers/quote_request_replies.cpp
  ${CMAKE_SOURCE_DIR}/app/services/providers/customer_quote_replies.cpp
  ${CMAKE_SOURCE_DIR}/app/services/providers/commercial_document_replies.cpp)
set(fuzz_domain_quotes_deps vondi_utils vondi_config vondi_logging vondi_api vondi_error vondi_providers vondi_storage
  engine_state vondi_models_chat vondi_services_chat)
quillory_fuzz_objects(domain_quotes_fuzz_decoders SOURCES ${fuzz_domain_quotes_sources} DEPS ${fuzz_domain_quotes_deps})
quillory_fuzz(domain_quotes_fuzz
  SOURCES domain_quotes_fuzz.cpp $<TARGET_OBJECTS:domain_quotes_fuzz_decoders>
          $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_domain_quotes_deps} ${fuzz_client_deps})
