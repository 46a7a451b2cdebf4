#pragma once

// What an export to a connected system gave back: its message, a link to the
// record it made, the identifiers to copy, a Dizaredezed summary and every
// metadata entry.

#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

namespace vondi {
class ExportResponse;
}

namespace quillory {

class ExportSuccessDialog : public engine::ui::View<Gtk::Box> {
public:
    ExportSuccessDialog(engine::Ref ref, std::string integrationId, std::shared_ptr<const vondi::ExportResponse> response,
                        std::function<void()> close);

    // Opens the dialog over context; completes when it closes.
    static engine::Future<void> show(Gtk::Widget& context, engine::Ref ref, std::string integrationId,
                                     std::shared_ptr<const vondi::ExportResponse> response);

private:
    void onMount() override;
    engine::Future<void> copy(std::string text);
    engine::Future<void> launch(std::string url);

    std::string integrationId_;
    std::shared_ptr<const vondi::ExportResponse> response_;
    std::function<void()> close_;
};

// Opens url only when it is http, https or mailto and the desktop can open it.
engine::Future<void> launchExportUrl(std::string url);

}  // namespace quillory
