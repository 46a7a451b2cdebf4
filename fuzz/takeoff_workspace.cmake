# The stored take-off workbench layout reader on arbitrary text. The reader and
# the JSON layer under it are compiled for the target, so the fuzzer sees their
# coverage.
quillory_fuzz(takeoff_workspace_fuzz
  SOURCES takeoff_workspace_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/models/takeoff_workbench.cpp
    ${CMAKE_SOURCE_DIR}/app/models/takeoff_workspace_layout.cpp
    ${CMAKE_SOURCE_DIR}/vondi_common/utils/json.cpp ${CMAKE_SOURCE_DIR}/vondi_common/utils/json_scan.cpp
  DEPS vondi_utils)

# The workbench's panel and tab operations in arbitrary sequences on one
# notifier. The notifier's own source holds the layout's save and restore
# coroutines, so it goes through the shared objects (no undefined-behaviour
# checks there); the operations and the models carry every check.
quillory_fuzz_objects(takeoff_workspace_notifier_fuzz_sources
  SOURCES ${CMAKE_SOURCE_DIR}/app/services/providers/takeoff_workspace_provider.cpp
  DEPS engine_state engine_async vondi_utils vondi_logging)
quillory_fuzz(takeoff_workspace_operations_fuzz
  SOURCES takeoff_workspace_operations_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/app/services/providers/takeoff_workspace_operations.cpp
    ${CMAKE_SOURCE_DIR}/app/models/takeoff_workbench.cpp
    ${CMAKE_SOURCE_DIR}/app/models/takeoff_workspace_layout.cpp
    ${CMAKE_SOURCE_DIR}/vondi_common/utils/json.cpp ${CMAKE_SOURCE_DIR}/vondi_common/utils/json_scan.cpp
    $<TARGET_OBJECTS:takeoff_workspace_notifier_fuzz_sources>
  DEPS engine_state engine_async vondi_utils vondi_logging)
