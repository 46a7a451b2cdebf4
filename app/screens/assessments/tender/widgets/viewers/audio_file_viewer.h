#pragma once

// An audio file with its name, the player bar and an optional download.
// Stored audio plays from its signed address; audio held only in memory is
// written to a private temporary file first.

#include "app/screens/assessments/tender/widgets/viewers/viewer_file_names.h"
#include "app/screens/files/file_viewer_item.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

struct AudioFileViewerInputs {
    FileViewerItem item;
    std::function<void()> onDownload{};
};

// This run's private directory (mode 0700), made on first use and removed at exit.
const std::string& audioPreviewDirectory();
// Writes the bytes to the entry's file in the private directory (mode 0600),
// replacing an earlier one, flushed to disk; gives its path. Runs on a worker.
engine::Future<std::string> writeAudioPreview(std::string id, std::string extension, vondi::Bytes bytes);

class AudioFileViewer : public engine::ui::View<Gtk::Box> {
public:
    AudioFileViewer(engine::Ref ref, AudioFileViewerInputs inputs);
    ~AudioFileViewer() override;

    // A new entry reloads only when its id differs.
    void setInputs(AudioFileViewerInputs inputs);

    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& source() const { return source_; }

private:
    void onMount() override;
    void build();
    void showPlayer();
    engine::Future<void> loadAudio(std::uint64_t generation);

    AudioFileViewerInputs inputs_;
    std::optional<std::string> source_;
    bool loading_ = true;
    std::optional<std::string> error_;
    std::uint64_t generation_ = 0;
    Gtk::Box* player_ = nullptr;
};

}  // namespace quillory
