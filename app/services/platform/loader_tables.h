#pragma once

// The relocation tables of a loaded object are read while the loader binds
// it, and afterwards only to bind a function on its first call: their pages
// can be handed back once start-up has loaded what it needs (any page read
// again comes back from the file).

#include <cstddef>

namespace quillory {

// Gives back the pages of the relocation tables of every object loaded now
// that lie in a read-only mapping; the bytes given back.
std::size_t releaseRelocationTables();

}  // namespace quillory
