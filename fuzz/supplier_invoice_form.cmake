# One supplier invoice reply through the review form's signature, field texts
# and banner, and arbitrary typed texts through the update a save builds.
# After domain_quotes.cmake, whose decoder objects it shares.
quillory_fuzz(supplier_invoice_form_fuzz
  SOURCES supplier_invoice_form_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/commercial/supplier_invoice_form.cpp
          $<TARGET_OBJECTS:domain_quotes_fuzz_decoders>
          $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_domain_quotes_deps} ${fuzz_client_deps})
