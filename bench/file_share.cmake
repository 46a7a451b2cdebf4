# The file share dialogs over 200 files with 20 roles each: a batch share
# against the loopback backend beside bare libsoup doing the same requests in
# the same run (goal: within 1.2x), the members of the 4,000 roles (goal:
# under 1 ms) and the batch dialog's first frame (goal: under 100 ms).
if(TARGET app_screens_files_share AND TARGET quillory_testing)
  quillory_bench(file_share_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_share_bench.cpp
    DEPS app_screens_files_share quillory_testing PkgConfig::SOUP)
endif()
