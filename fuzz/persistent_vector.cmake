# The persistent list under edits, checked against a plain vector.
quillory_fuzz(persistent_vector_fuzz SOURCES persistent_vector_fuzz.cpp)
