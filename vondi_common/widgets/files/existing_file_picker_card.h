#pragma once

// How both pickers of existing files open: on the overlay layer above
// context, as a card at most maxWidth wide and heightShare of the window high.

#include "engine/async/future.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

// The entry's id, and a closer that closes it without a dismissal; 0 without a layer.
struct ExistingFilePickerEntry {
    std::uint64_t id = 0;
    std::function<void()> close;
};
ExistingFilePickerEntry openExistingFilePickerCard(Gtk::Widget& context, Gtk::Widget& dialog, int maxWidth,
                                                   double heightShare, const std::string& name,
                                                   std::function<void()> dismissed);

// Opens dialog as that card and gives what it picks: `setClose` hands the
// dialog its closer, which ends the card with the result. None when the card
// is dismissed or cannot open (the dialog is freed then).
template <typename Result, typename Dialog>
engine::Future<Result> showExistingFilePickerCard(Gtk::Widget& context, Dialog* dialog, int maxWidth,
                                                  double heightShare, const std::string& name,
                                                  const std::function<void(std::function<void(Result)>)>& setClose) {
    engine::Completer<Result> completer;
    auto entry = openExistingFilePickerCard(context, *dialog, maxWidth, heightShare, name, [completer] {
        if (!completer.isCompleted()) completer.complete(std::nullopt);
    });
    if (!entry.id) {
        delete dialog;
        return engine::makeReadyFuture(Result());
    }
    setClose([completer, close = entry.close](Result result) {
        if (completer.isCompleted()) return;
        if (result) completer.future().state()->answersTheUser = true;
        close();
        completer.complete(std::move(result));
    });
    return completer.future();
}

}  // namespace vondi
