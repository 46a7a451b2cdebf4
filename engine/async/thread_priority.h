#pragma once

namespace engine {

// Puts the calling thread niceness steps behind the process's own priority: work that must give
// way to the UI thread when both want a core.
void putThreadBehindUi(int niceness);

}  // namespace engine
