// A dependency of the stand-in application whose one function the probe program
// defines as well: which of the two the application calls shows where its symbols
// are looked up first.
const char* embedding_scope_marker(void);
const char* embedding_scope_marker(void) { return "its own dependencies"; }
