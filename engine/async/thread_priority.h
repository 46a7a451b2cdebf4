#pragma once

namespace engine {

// Puts the calling thread niceness steps behind where it stands now (on Linux a thread's niceness
// is its own): work that must give way to the UI thread when both want a core.
void putThreadBehindUi(int niceness);

}  // namespace engine
