#include "app/screens/records/audio_player_bar.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <dlfcn.h>
#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <mpv/client.h>
#include <pango/pango.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace quillory {

namespace {

AudioPlayerSettings& settings() {
    static AudioPlayerSettings value;
    return value;
}

void* openSystemLibmpv() {
    for (const char* name : {"libmpv.so.2", "libmpv.so", "libmpv.so.1"}) {
        if (void* handle = dlopen(name, RTLD_NOW | RTLD_GLOBAL)) return handle;
    }
    return nullptr;
}

// The functions the bar calls, looked up once per library handle.
struct Mpv {
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_set_option_string) setOptionString = nullptr;
    decltype(&mpv_command) command = nullptr;
    decltype(&mpv_set_property) setProperty = nullptr;
    decltype(&mpv_observe_property) observeProperty = nullptr;
    decltype(&mpv_wait_event) waitEvent = nullptr;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&mpv_request_log_messages) requestLogMessages = nullptr;
    decltype(&mpv_error_string) errorString = nullptr;

    static std::optional<Mpv> from(void* library) {
        if (!library) return std::nullopt;
        Mpv m;
        bool complete = true;
        auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
            complete = complete && slot != nullptr;
        };
        bind(m.create, "mpv_create");
        bind(m.initialize, "mpv_initialize");
        bind(m.setOptionString, "mpv_set_option_string");
        bind(m.command, "mpv_command");
        bind(m.setProperty, "mpv_set_property");
        bind(m.observeProperty, "mpv_observe_property");
        bind(m.waitEvent, "mpv_wait_event");
        bind(m.setWakeupCallback, "mpv_set_wakeup_callback");
        bind(m.terminateDestroy, "mpv_terminate_destroy");
        bind(m.requestLogMessages, "mpv_request_log_messages");
        bind(m.errorString, "mpv_error_string");
        if (!complete) return std::nullopt;
        return m;
    }
};

// The player's messages name the addresses it opens, signed ones included:
// every "scheme://..." run up to the next blank or quote goes.
std::string withoutAnyAddress(std::string text) {
    std::size_t at = 0;
    while ((at = text.find("://", at)) != std::string::npos) {
        std::size_t begin = at;
        while (begin > 0 && (std::isalnum(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == '+' ||
                             text[begin - 1] == '-' || text[begin - 1] == '.')) {
            --begin;
        }
        std::size_t end = at + 3;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '"' &&
               text[end] != '\'') {
            ++end;
        }
        text.replace(begin, end - begin, "<address>");
        at = begin + 9;
    }
    return text;
}

enum Observed : std::uint64_t { kPause = 1, kTimePos, kDuration, kEof, kCache, kSeeking };

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void styleLabel(Gtk::Label& label, double size, vondi::Argb color, bool tabular) {
    const auto channel = [](int value) { return static_cast<guint16>(value * 257); };
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_size_new_absolute(static_cast<int>(size * PANGO_SCALE)));
    pango_attr_list_insert(attributes, pango_attr_foreground_new(channel(vondi::redOf(color)),
                                                                 channel(vondi::greenOf(color)),
                                                                 channel(vondi::blueOf(color))));
    if (tabular) pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum=1"));
    gtk_label_set_attributes(label.gobj(), attributes);
    pango_attr_list_unref(attributes);
}

Gtk::Widget* tinted(GtkWidget* icon, vondi::Argb color) {
    auto* widget = Gtk::manage(Glib::wrap(icon));
    vondi::setOwnStylesheet(*widget, "player-icon", "* { color: " + vondi::cssColor(color) + "; }");
    return widget;
}

}  // namespace

// The player and what its wakeup callback needs; the callback may run on any
// thread and hands over to the main loop, where only a live bar is served.
struct AudioPlayerBar::Core : std::enable_shared_from_this<AudioPlayerBar::Core> {
    Mpv mpv;
    mpv_handle* handle = nullptr;
    AudioPlayerBar* bar = nullptr;

    ~Core() {
        // No callbacks once this returns: mpv's threads are gone.
        if (handle) mpv.terminateDestroy(handle);
    }
    static void wakeup(void* data) {
        auto* core = static_cast<Core*>(data);
        auto* weak = new std::weak_ptr<Core>(core->weak_from_this());
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* weak = static_cast<std::weak_ptr<Core>*>(data);
                if (auto core = weak->lock(); core && core->bar) core->bar->handleEvents();
                return G_SOURCE_REMOVE;
            },
            weak, [](gpointer data) { delete static_cast<std::weak_ptr<Core>*>(data); });
    }
};

std::string formatPlayerTime(std::optional<std::int64_t> milliseconds) {
    if (!milliseconds) return "--:--";
    const std::int64_t seconds = std::max<std::int64_t>(0, *milliseconds / 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

bool isAddressSource(const std::string& source) {
    char* scheme = g_uri_parse_scheme(source.c_str());
    const std::string lowered = scheme ? lower(scheme) : std::string();
    g_free(scheme);
    return lowered == "http" || lowered == "https" || lowered == "data";
}

void AudioPlayerBar::configure(AudioPlayerSettings value) { settings() = std::move(value); }

AudioPlayerBar::AudioPlayerBar(std::string source) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), source_(std::move(source)) {
    set_name("audio_player_bar");
    buildControls();
    initPlayer();
    render();
}

AudioPlayerBar::~AudioPlayerBar() {
    if (core_) {
        core_->bar = nullptr;
        core_.reset();
    }
}

void AudioPlayerBar::buildControls() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    stack_ = Gtk::manage(new Gtk::Stack());

    auto* loadingRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_size_request(24, 24);
    spinner->start();
    loadingRow->pack_start(*spinner, false, false);
    auto* loadingText = Gtk::manage(new Gtk::Label("Loading audio..."));
    loadingText->set_name("audio_player_loading");
    loadingRow->pack_start(*loadingText, false, false);
    stack_->add(*loadingRow, "loading");

    auto* errorRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    errorRow->pack_start(*tinted(vondi::materialIcon("error_outline", 24), scheme.error), false, false);
    errorLabel_ = Gtk::manage(new Gtk::Label());
    errorLabel_->set_name("audio_player_error");
    errorLabel_->set_xalign(0);
    errorLabel_->set_line_wrap(true);
    styleLabel(*errorLabel_, theme.textTheme.bodyMedium.fontSize.value_or(14), scheme.error, false);
    errorRow->pack_start(*errorLabel_, true, true);
    stack_->add(*errorRow, "error");

    auto* controls = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    control_ = Gtk::manage(new Gtk::Stack());
    playButton_ = Gtk::manage(new Gtk::Button());
    playButton_->set_name("audio_player_play");
    playButton_->set_relief(Gtk::RELIEF_NONE);
    auto* icons = Gtk::manage(new Gtk::Stack());
    icons->set_name("audio_player_icons");
    icons->add(*tinted(vondi::lucideIcon(0xE13C, 28), scheme.primary), "play");
    icons->add(*tinted(vondi::lucideIcon(0xE12E, 28), scheme.primary), "pause");
    icons->add(*tinted(vondi::lucideIcon(0xE148, 28), scheme.primary), "replay");
    playButton_->add(*icons);
    playButton_->signal_clicked().connect([this] {
        if (state_ == PlayerProcessingState::completed) {
            seek(0);
            play();
        } else if (playing_) {
            pause();
        } else {
            play();
        }
    });
    control_->add(*playButton_, "button");
    auto* busy = Gtk::manage(new Gtk::Spinner());
    busy->set_name("audio_player_busy");
    busy->set_size_request(40, 40);
    busy->start();
    control_->add(*busy, "busy");
    controls->pack_start(*control_, false, false);

    const double small = theme.textTheme.bodySmall.fontSize.value_or(12);
    position_ = Gtk::manage(new Gtk::Label("00:00"));
    position_->set_name("audio_player_position");
    styleLabel(*position_, small, scheme.onSurfaceVariant, true);
    controls->pack_start(*position_, false, false);
    slider_ = Gtk::manage(new Gtk::Scale(Gtk::ORIENTATION_HORIZONTAL));
    slider_->set_name("audio_player_slider");
    slider_->set_draw_value(false);
    slider_->set_range(0, 1);
    slider_->set_increments(1000, 5000);
    slider_->set_sensitive(false);
    slider_->signal_value_changed().connect([this] {
        if (settingSlider_ || !durationMs_ || *durationMs_ <= 0) return;
        seek(static_cast<std::int64_t>(slider_->get_value()));
    });
    controls->pack_start(*slider_, true, true);
    duration_ = Gtk::manage(new Gtk::Label("--:--"));
    duration_->set_name("audio_player_duration");
    styleLabel(*duration_, small, scheme.onSurfaceVariant, true);
    controls->pack_start(*duration_, false, false);
    stack_->add(*controls, "ready");

    auto* card = Gtk::manage(new vondi::AppCard(*stack_, {.padding = vondi::EdgeInsets::all(16)}));
    pack_start(*card, false, false);
    show_all();
}

void AudioPlayerBar::fail(std::string text) {
    loading_ = false;
    error_ = std::move(text);
    core_.reset();
    render();
}

void AudioPlayerBar::initPlayer() {
    const auto& configured = settings();
    void* library = configured.loader ? configured.loader() : openSystemLibmpv();
    auto mpv = Mpv::from(library);
    if (!mpv) return fail("Audio playback is not supported on this platform.");
    auto core = std::make_shared<Core>();
    core->mpv = *mpv;
    core->handle = mpv->create();
    if (!core->handle) return fail("Audio playback is not supported on this platform.");
    core->bar = this;
    // Nothing from the user's configuration, no scripts or hooks, audio only,
    // no terminal or keys, no playlists followed, and four protocols.
    const std::array<std::pair<const char*, std::string>, 17> options{{
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"video", "no"},
        {"audio-display", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"load-unsafe-playlists", "no"},
        // The media demuxer alone: the player's own playlist, cue and archive
        // readers would open whatever addresses a file lists.
        {"demuxer", "lavf"},
        {"access-references", "no"},
        {"load-auto-profiles", "no"},
        {"demuxer-lavf-o", "protocol_whitelist=[file,http,https,tcp,tls,data,crypto]"},
        {"keep-open", "yes"},
        {"pause", "yes"},
        {"idle", "yes"},
        {"ao", configured.audioOutput},
    }};
    for (const auto& [name, value] : options) mpv->setOptionString(core->handle, name, value.c_str());
    if (int status = mpv->initialize(core->handle); status < 0) {
        return fail(std::string("Failed to load audio: ") + mpv->errorString(status));
    }
    mpv->requestLogMessages(core->handle, "error");
    mpv->observeProperty(core->handle, kPause, "pause", MPV_FORMAT_FLAG);
    mpv->observeProperty(core->handle, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv->observeProperty(core->handle, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv->observeProperty(core->handle, kEof, "eof-reached", MPV_FORMAT_FLAG);
    mpv->observeProperty(core->handle, kCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv->observeProperty(core->handle, kSeeking, "seeking", MPV_FORMAT_FLAG);
    core_ = core;
    mpv->setWakeupCallback(core->handle, &Core::wakeup, core.get());

    std::string target = source_;
    if (!isAddressSource(source_)) {
        // A local path goes as a file address, so no text in it reads as another protocol.
        gchar* absolute = g_canonicalize_filename(source_.c_str(), nullptr);
        gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
        if (!uri) {
            g_free(absolute);
            return fail("Failed to load audio: not a playable file path");
        }
        target = uri;
        g_free(uri);
        g_free(absolute);
    }
    const char* command[] = {"loadfile", target.c_str(), "replace", nullptr};
    if (int status = mpv->command(core->handle, command); status < 0) {
        return fail(std::string("Failed to load audio: ") + mpv->errorString(status));
    }
}

void AudioPlayerBar::handleEvents() {
    while (core_) {
        mpv_event* event = core_->mpv.waitEvent(core_->handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE) break;
        switch (event->event_id) {
            case MPV_EVENT_FILE_LOADED:
                loading_ = false;
                break;
            case MPV_EVENT_END_FILE: {
                auto* end = static_cast<mpv_event_end_file*>(event->data);
                if (end && end->reason == MPV_END_FILE_REASON_ERROR) {
                    return fail(std::string("Failed to load audio: ") + core_->mpv.errorString(end->error));
                }
                break;
            }
            case MPV_EVENT_LOG_MESSAGE: {
                auto* message = static_cast<mpv_event_log_message*>(event->data);
                if (message && message->text) {
                    std::string text = message->text;
                    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
                    vondi::logError("AudioPlayerBar: " + withoutAnyAddress(text));
                }
                break;
            }
            case MPV_EVENT_PROPERTY_CHANGE: {
                auto* property = static_cast<mpv_event_property*>(event->data);
                const bool present = property && property->format != MPV_FORMAT_NONE && property->data;
                const auto flag = [&] { return present && *static_cast<int*>(property->data) != 0; };
                const auto number = [&] { return present ? *static_cast<double*>(property->data) : 0.0; };
                switch (event->reply_userdata) {
                    case kPause: playing_ = present && !flag(); break;
                    case kTimePos: positionMs_ = present ? static_cast<std::int64_t>(number() * 1000) : 0; break;
                    case kDuration:
                        durationMs_ = present ? std::optional<std::int64_t>(std::llround(number() * 1000))
                                              : std::nullopt;
                        break;
                    case kEof: eof_ = flag(); break;
                    case kCache:
                    case kSeeking: buffering_ = flag(); break;
                    default: break;
                }
                break;
            }
            default: break;
        }
    }
    render();
}

void AudioPlayerBar::play() {
    if (!core_) return;
    int no = 0;
    core_->mpv.setProperty(core_->handle, "pause", MPV_FORMAT_FLAG, &no);
}

void AudioPlayerBar::pause() {
    if (!core_) return;
    int yes = 1;
    core_->mpv.setProperty(core_->handle, "pause", MPV_FORMAT_FLAG, &yes);
}

void AudioPlayerBar::seek(std::int64_t milliseconds) {
    if (!core_) return;
    const std::string seconds = std::to_string(static_cast<double>(std::max<std::int64_t>(0, milliseconds)) / 1000.0);
    const char* command[] = {"seek", seconds.c_str(), "absolute+exact", nullptr};
    core_->mpv.command(core_->handle, command);
}

void AudioPlayerBar::render() {
    if (error_) {
        errorLabel_->set_text(*error_);
        stack_->set_visible_child("error");
        return;
    }
    if (loading_ || !core_) {
        state_ = PlayerProcessingState::loading;
        stack_->set_visible_child("loading");
        return;
    }
    state_ = eof_ ? PlayerProcessingState::completed
                  : buffering_ ? PlayerProcessingState::buffering : PlayerProcessingState::ready;
    stack_->set_visible_child("ready");
    control_->set_visible_child(state_ == PlayerProcessingState::buffering ? "busy" : "button");
    auto* icons = static_cast<Gtk::Stack*>(playButton_->get_child());
    icons->set_visible_child(state_ == PlayerProcessingState::completed ? "replay" : playing_ ? "pause" : "play");
    playButton_->set_tooltip_text(state_ == PlayerProcessingState::completed ? "Replay" : playing_ ? "Pause" : "Play");
    position_->set_text(formatPlayerTime(positionMs_));
    duration_->set_text(formatPlayerTime(durationMs_));
    settingSlider_ = true;
    if (durationMs_ && *durationMs_ > 0) {
        slider_->set_range(0, static_cast<double>(*durationMs_));
        slider_->set_value(static_cast<double>(std::clamp<std::int64_t>(positionMs_, 0, *durationMs_)));
        slider_->set_sensitive(true);
    } else {
        slider_->set_range(0, 1);
        slider_->set_value(0);
        slider_->set_sensitive(false);
    }
    settingSlider_ = false;
}

}  // namespace quillory
