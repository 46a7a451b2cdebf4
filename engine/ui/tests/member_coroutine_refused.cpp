// Compiled by the build's tests: a widget's fire-and-forget member coroutine
// with no scope to end it (REFUSED) must not compile; a view's must.
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>

namespace {

#ifdef REFUSED
class Thumbnail : public Gtk::Image {
#else
class Thumbnail : public engine::ui::View<Gtk::Box> {
#endif
public:
    void start() { engine::unawaited(load()); }

private:
    engine::Future<void> load() {
        co_await gate_.future();
        loaded_ = true;  // a member of a widget that may be gone by now
    }
    engine::Completer<void> gate_;
    bool loaded_ = false;
};

}  // namespace

int main() { return 0; }
