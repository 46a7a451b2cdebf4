# cmake -DSCSS=<_variables.scss> -DOUT=<file> -P material_icon_table.cmake
# Turns the font's name -> code-point map into C++ table rows sorted by name, so
# the code can binary-search them. A space separates name and code point in the
# sort keys: it sorts below every character of a name, so "add" precedes
# "add_box" exactly as std::string_view compares them.
file(STRINGS "${SCSS}" lines REGEX "^[ \t]*\"[a-z0-9_]+\": [0-9a-fA-F]+,?[ \t]*$")
set(entries)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[ \t]*\"([a-z0-9_]+)\": ([0-9a-fA-F]+).*$" "\\1 \\2" entry "${line}")
  list(APPEND entries "${entry}")
endforeach()
list(LENGTH entries count)
if(count LESS 1000)
  message(FATAL_ERROR "Only ${count} icon names in ${SCSS}")
endif()
list(SORT entries COMPARE STRING)
set(content "// Generated from ${SCSS} by material_icon_table.cmake: ${count} icons.\n")
foreach(entry IN LISTS entries)
  string(REPLACE " " ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 codepoint)
  string(APPEND content "{\"${name}\", 0x${codepoint}},\n")
endforeach()
file(WRITE "${OUT}.tmp" "${content}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
