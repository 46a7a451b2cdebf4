#include "app/screens/assessments/tender/widgets/viewers/audio_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/records/audio_player_bar.h"
#include "engine/async/worker.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace quillory {

namespace {

constexpr vondi::Argb kOrange = 0xFFFF9800;

void removeAudioPreviewDirectory();

struct PreviewDirectory {
    std::string path;
    std::string error;
};

PreviewDirectory& previewDirectory() {
    // Never destroyed: the exit handler below still reads it.
    static PreviewDirectory* directory = [] {
        auto* made = new PreviewDirectory();
        GError* error = nullptr;
        gchar* path = g_dir_make_tmp("quillory-audio-XXXXXX", &error);
        if (!path) {
            made->error = error ? error->message : "unknown failure";
            if (error) g_error_free(error);
            return made;
        }
        made->path = path;
        g_free(path);
        g_chmod(made->path.c_str(), 0700);
        std::atexit(removeAudioPreviewDirectory);
        return made;
    }();
    return *directory;
}

void removeAudioPreviewDirectory() {
    const std::string& path = previewDirectory().path;
    if (path.empty()) return;
    if (GDir* listing = g_dir_open(path.c_str(), 0, nullptr)) {
        while (const char* name = g_dir_read_name(listing)) g_remove((path + "/" + name).c_str());
        g_dir_close(listing);
    }
    g_rmdir(path.c_str());
}

std::string writeFile(const std::string& path, const vondi::Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    auto failure = [&](const char* what) {
        return std::runtime_error(std::string(what) + " the temporary audio file: " + std::strerror(errno));
    };
    if (fd < 0) throw failure("could not open");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fchmod(fd, 0600) != 0) throw failure("could not protect");
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw failure("could not write");
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) throw failure("could not flush");
    return path;
}

}  // namespace

const std::string& audioPreviewDirectory() {
    const auto& directory = previewDirectory();
    if (directory.path.empty()) {
        throw std::runtime_error("could not make a private temporary directory: " + directory.error);
    }
    return directory.path;
}

engine::Future<std::string> writeAudioPreview(std::string id, std::string extension, vondi::Bytes bytes) {
    std::string path;
    try {
        path = audioPreviewDirectory() + "/" + audioPreviewFileName(id, extension);
    } catch (...) {
        return engine::makeErrorFuture<std::string>(std::current_exception());
    }
    return engine::runOnWorker(
        [path = std::move(path), bytes = std::move(bytes)] { return writeFile(path, bytes); });
}

AudioFileViewer::AudioFileViewer(engine::Ref ref, AudioFileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("audio_file_viewer");
    build();
}

AudioFileViewer::~AudioFileViewer() = default;

void AudioFileViewer::onMount() { spawn(loadAudio(++generation_)); }

void AudioFileViewer::setInputs(AudioFileViewerInputs inputs) {
    const bool reload = inputs.item.id != inputs_.item.id;
    const bool looksDifferent = reload || inputs.item.name != inputs_.item.name ||
                                static_cast<bool>(inputs.onDownload) != static_cast<bool>(inputs_.onDownload);
    inputs_ = std::move(inputs);
    if (looksDifferent) build();
    if (reload) spawn(loadAudio(++generation_));
}

void AudioFileViewer::build() {
    for (auto* child : get_children()) {
        remove(*child);
        delete child;
    }
    const auto& theme = viewers::themeOf(*this);
    const auto& scheme = theme.colorScheme;
    pack_start(*Gtk::manage(new FileViewerToolbar({.fileUid = inputs_.item.id,
                                                   .fileName = inputs_.item.name,
                                                   .fallbackTitle = "Audio",
                                                   .fileType = vondi::SupportedFileType::audio,
                                                   .badge = audioFileExtension(inputs_.item)})),
               false, false);

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 24));
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_margin_top(32);
    column->set_margin_bottom(32);
    column->set_margin_start(32);
    column->set_margin_end(32);

    column->pack_start(*viewers::glyphTile("audio_viewer_tile", 0xE118, kOrange), false, false);

    auto* name = viewers::styledLabel(inputs_.item.name.value_or("Audio file"), theme.textTheme.titleLarge, 600,
                                      scheme.onSurface);
    name->set_name("audio_viewer_name");
    name->set_justify(Gtk::JUSTIFY_CENTER);
    name->set_line_wrap(true);
    name->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    column->pack_start(*name, false, false);

    player_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    player_->set_name("audio_viewer_player");
    player_->set_size_request(500, -1);
    player_->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*player_, false, false);

    if (inputs_.onDownload) {
        auto* button = viewers::glyphButton("audio_viewer_download", 0xE0B2, "Download File");
        // The wider inset of this viewer's button.
        button->get_child()->set_margin_start(16);
        button->get_child()->set_margin_end(16);
        button->get_child()->set_margin_top(4);
        button->get_child()->set_margin_bottom(4);
        button->signal_clicked().connect([this] {
            if (inputs_.onDownload) inputs_.onDownload();
        });
        column->pack_start(*button, false, false);
    }
    pack_start(*column, true, true);
    show_all();
    showPlayer();
}

void AudioFileViewer::showPlayer() {
    for (auto* child : player_->get_children()) {
        player_->remove(*child);
        delete child;
    }
    const auto& theme = viewers::themeOf(*this);
    auto card = [&](Gtk::Widget& row) {
        player_->pack_start(*Gtk::manage(new vondi::AppCard(row, {.padding = vondi::EdgeInsets::all(16)})), false,
                            false);
    };
    if (loading_) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_size_request(24, 24);
        spinner->start();
        row->pack_start(*spinner, false, false);
        auto* text = Gtk::manage(new Gtk::Label("Loading audio..."));
        text->set_name("audio_viewer_loading");
        row->pack_start(*text, false, false);
        card(*row);
    } else if (error_) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("error_outline", 24)));
        vondi::setOwnStylesheet(*icon, "glyph-colour", "* { color: " + vondi::cssColor(theme.colorScheme.error) + "; }");
        row->pack_start(*icon, false, false);
        auto* text = viewers::styledLabel(*error_, theme.textTheme.bodyMedium, std::nullopt, theme.colorScheme.error);
        text->set_name("audio_viewer_error");
        text->set_xalign(0);
        text->set_line_wrap(true);
        row->pack_start(*text, true, true);
        card(*row);
    } else if (source_) {
        player_->pack_start(*Gtk::manage(new AudioPlayerBar(*source_)), false, false);
    }
    player_->show_all();
}

engine::Future<void> AudioFileViewer::loadAudio(std::uint64_t generation) {
    loading_ = true;
    error_.reset();
    source_.reset();
    showPlayer();
    const FileViewerItem item = inputs_.item;
    auto current = [this, generation, id = item.id] { return generation == generation_ && inputs_.item.id == id; };
    std::optional<std::string> failure;
    std::optional<std::string> source;
    try {
        if (item.source == FileViewerItemSource::inlineBytes || !item.s3Object) {
            vondi::Bytes bytes = co_await item.loadBytes();
            source = co_await writeAudioPreview(item.id, audioFileExtension(item), std::move(bytes));
        } else {
            std::optional<std::string> fileScope;
            if (item.assessmentFile) fileScope = item.assessmentFile->id;
            source = (co_await item.s3Object->previewUrl({.assessmentFileId = std::move(fileScope)})).url;
        }
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    if (!current()) co_return;
    loading_ = false;
    if (failure) {
        error_ = "Failed to load audio: " + *failure;
    } else {
        source_ = std::move(source);
    }
    showPlayer();
}

}  // namespace quillory
