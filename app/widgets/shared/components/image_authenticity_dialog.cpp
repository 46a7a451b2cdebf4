#include "app/widgets/shared/components/image_authenticity_dialog.h"

#include "app/widgets/shared/components/dialog_card.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace quillory {

namespace {

using Complete = std::function<void(std::optional<bool>)>;

// The action's own failures are its to report: the dialog closes either way.
engine::Future<void> runThenClose(ImageAuthenticityDialog::Action action, WidgetHandle dialog, Complete complete) {
    try {
        if (action) co_await action(dialog);
    } catch (...) {
    }
    complete(std::nullopt);
}

engine::Future<void> releaseWhenClosed(engine::Future<std::optional<bool>> closed, WidgetHandle dialog) {
    co_await closed;
    dialog.release();
}

std::string scoreText(double score) {
    if (std::isfinite(score) && score == std::floor(score)) return fmt::format("{:.0f}%", score);
    return fmt::format("{:.1f}%", score);
}

}  // namespace

engine::Future<void> ImageAuthenticityDialog::show(Gtk::Widget& context, Options options) {
    auto handle = std::make_shared<WidgetHandle>();
    auto closed = vondi::showOverlayDialog<bool>(
        context,
        [&](Complete complete) -> Gtk::Widget* {
            auto* card = dialogCard("image_authenticity_dialog", "Image Authenticity");
            *handle = WidgetHandle::track(*card);
            dialogCardLine(*card, "image_authenticity_score", "Authenticity score: " + scoreText(options.authenticity));
            dialogCardLine(*card, "image_authenticity_status", options.isChecked ? "Verified" : "Not verified");
            dialogCardLine(*card, "image_authenticity_source", "Source: " + options.source);
            dialogCardLine(*card, "image_authenticity_date", "Date: " + options.date);
            auto* actions = dialogCardActions(*card);
            if (options.isChecked) {
                dialogCardButton(*actions, "image_authenticity_close", "Close")->signal_clicked().connect([complete] {
                    complete(std::nullopt);
                });
            } else {
                const auto choose = [handle, actions, complete](Action action) {
                    // One choice: the buttons stay off while the action runs.
                    actions->set_sensitive(false);
                    engine::unawaited(runThenClose(std::move(action), *handle, complete));
                };
                dialogCardButton(*actions, "image_authenticity_flag", "Flag as Suspicious")
                    ->signal_clicked()
                    .connect([choose, action = options.onFlag] { choose(action); });
                dialogCardButton(*actions, "image_authenticity_verify", "Verify as Authentic", 0xFF2E7D32)
                    ->signal_clicked()
                    .connect([choose, action = options.onVerify] { choose(action); });
            }
            card->show_all();
            return card;
        },
        {.barrierDismissible = true, .name = "image_authenticity_overlay"});
    co_await releaseWhenClosed(std::move(closed), *handle);
}

}  // namespace quillory
