#pragma once

// The relocation tables of a loaded shared object are read once, while the
// loader binds it, and never again once every function is bound: their pages
// can be handed back right after loading (they are read from the file again
// should anything touch them).

#include <cstddef>

namespace quillory {

// Gives back the pages of the relocation tables of the object holding
// addressInObject that lie in a read-only mapping; the bytes given back (0
// when none, or when the object cannot be found).
std::size_t releaseRelocationTables(const void* addressInObject);

}  // namespace quillory
