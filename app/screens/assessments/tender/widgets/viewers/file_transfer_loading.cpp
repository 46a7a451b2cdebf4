/*
 * Turns download reports into the counts a viewer keeps and draws those counts as a ring with a
 * line of text. The widget holds a fixed snapshot, so the viewer makes a new one when the listener
 * tells it that the counts changed.
 */
#include "app/screens/assessments/tender/widgets/viewers/file_transfer_loading.h"

#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "vondi_common/theme/app_theme.h"

#include <gtkmm/label.h>

namespace quillory {

std::string fileTransferText(const std::string& label, std::int64_t receivedBytes, std::optional<std::int64_t> totalBytes) {
    // std::to_string never groups digits, whatever the locale.
    if (!totalBytes || *totalBytes < 1) return label + " " + std::to_string(receivedBytes) + " bytes";
    return label + " " + std::to_string(receivedBytes) + " / " + std::to_string(*totalBytes) + " bytes";
}

std::function<void(std::int64_t, std::optional<std::int64_t>)> transferProgressListener(
    std::weak_ptr<bool> alive, std::function<bool()> current, TransferCounts& counts,
    std::optional<std::int64_t> storedSize, std::function<void()> changed) {
    return [alive = std::move(alive), current = std::move(current), &counts, storedSize,
            changed = std::move(changed)](std::int64_t received, std::optional<std::int64_t> total) {
        // Checked in this order because current and counts may reach into the viewer: once the
        // flag is gone or false, neither may be touched.
        const auto shown = alive.lock();
        if (!shown || !*shown || !current()) return;
        counts.received = received;
        // Any reported total wins, even 0. With a stored size of 2048, a report of 512 without a
        // total shows 512 / 2048, while one with a total of 0 shows just 512 bytes.
        counts.expected = total ? total : storedSize;
        changed();
    };
}

FileTransferLoading::FileTransferLoading(std::string label, std::int64_t receivedBytes,
                                         std::optional<std::int64_t> totalBytes)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
    set_name("file_transfer_loading");
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    ring_ = Gtk::manage(new viewers::ProgressRing(40));
    ring_->set_halign(Gtk::ALIGN_CENTER);
    // Same limit as in fileTransferText, which also keeps the division from a zero total. 512 of
    // 2048 sets 0.25; without a usable total no fraction is set.
    if (totalBytes && *totalBytes >= 1) {
        ring_->setFraction(static_cast<double>(receivedBytes) / static_cast<double>(*totalBytes));
    }
    pack_start(*ring_, false, false);
    const auto& theme = viewers::themeOf(*this);
    text_ = viewers::styledLabel(fileTransferText(label, receivedBytes, totalBytes), theme.textTheme.bodyMedium,
                                 std::nullopt, theme.colorScheme.onSurface);
    text_->set_name("file_transfer_loading_text");
    pack_start(*text_, false, false);
    show_all();
}

std::optional<double> FileTransferLoading::fraction() const { return ring_->fraction(); }
std::string FileTransferLoading::text() const { return text_->get_text(); }

}  // namespace quillory
