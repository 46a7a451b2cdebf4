# Arbitrary reply bodies read as a mark filing preview and as the uncounted
# marks, then turned into the card's preview lines and the tray's row texts.
# The clients' objects come from rest_replies.cmake.
quillory_fuzz(mark_filing_fuzz
  SOURCES mark_filing_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/mark_filing_card.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/uncounted_marks_chip_texts.cpp
          ${CMAKE_SOURCE_DIR}/app/screens/assessments/tender/widgets/candidate_filing_dialog.cpp
          $<TARGET_OBJECTS:rest_replies_fuzz_clients> $<TARGET_OBJECTS:records_fuzz_models>
  DEPS ${fuzz_rest_deps} ${fuzz_client_deps}
       # The card is a widget now: what its toasts, dialogs and signals call, linked as it is.
       app_core app_screens_assessments_agent_instruction app_screens_assessments_widgets
       app_screens_assessments_views app_screens_assessments_tender_widgets_viewers vondi_widgets_document)
