# The stored take-off workbench layout reader on arbitrary text. The reader and
# the JSON layer under it are compiled for the target, so the fuzzer sees their
# coverage.
quillory_fuzz(takeoff_workspace_fuzz
  SOURCES takeoff_workspace_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/models/takeoff_workbench.cpp
    ${CMAKE_SOURCE_DIR}/app/models/takeoff_workspace_layout.cpp
    ${CMAKE_SOURCE_DIR}/vondi_common/utils/json.cpp ${CMAKE_SOURCE_DIR}/vondi_common/utils/json_scan.cpp
  DEPS vondi_utils)
