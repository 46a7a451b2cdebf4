# The company's ledger connection list: arbitrary bodies through its reader and the section's texts.
quillory_fuzz_objects(ledger_registry_fuzz_reader
  SOURCES ${CMAKE_SOURCE_DIR}/vondi_common/settings/widgets/ledger_connections.cpp
          ${CMAKE_SOURCE_DIR}/vondi_common/settings/widgets/integration_cards/integration_card_rules.cpp
  DEPS ${fuzz_model_deps} vondi_models engine_async)
quillory_fuzz(ledger_registry_fuzz
  SOURCES ledger_registry_fuzz.cpp $<TARGET_OBJECTS:ledger_registry_fuzz_reader>
  DEPS ${fuzz_model_deps} vondi_models engine_async)
