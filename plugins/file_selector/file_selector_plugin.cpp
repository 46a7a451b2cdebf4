#include "plugins/file_selector/file_selector_plugin.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "plugins/common/method_call.h"

namespace {

using plugin_support::CallError;
using plugin_support::invalidArguments;
using plugin_support::member;
using plugin_support::optionalBool;
using plugin_support::optionalString;
using plugin_support::respondError;
using plugin_support::respondSuccess;
using plugin_support::stringList;

constexpr char kChannelName[] = "com.quillory/file_selector";

struct Filter {
    std::string name;
    std::vector<std::string> patterns;
    std::vector<std::string> mimeTypes;
};

std::vector<Filter> readFilters(FlValue* args) {
    std::vector<Filter> filters;
    FlValue* list = member(args, "filters");
    if (list == nullptr) return filters;
    if (fl_value_get_type(list) != FL_VALUE_TYPE_LIST) throw invalidArguments("filters must be a list of maps");
    for (size_t i = 0; i < fl_value_get_length(list); ++i) {
        FlValue* entry = fl_value_get_list_value(list, i);
        if (fl_value_get_type(entry) != FL_VALUE_TYPE_MAP) throw invalidArguments("filters must be a list of maps");
        Filter filter;
        filter.patterns = stringList(member(entry, "patterns"), "filters.patterns");
        filter.mimeTypes = stringList(member(entry, "mimeTypes"), "filters.mimeTypes");
        if (filter.patterns.empty() && filter.mimeTypes.empty()) {
            throw invalidArguments("each filter needs patterns or mimeTypes");
        }
        filter.name = optionalString(entry, "name").value_or("");
        filters.push_back(std::move(filter));
    }
    return filters;
}

// A name offered by the caller (often a server's file name) must not steer
// the dialog into another folder: keep only its last path segment.
std::optional<std::string> plainFileName(const std::string& suggested) {
    const auto slash = suggested.find_last_of('/');
    std::string name = slash == std::string::npos ? suggested : suggested.substr(slash + 1);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    }
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

FlValue* cancelledResult() {
    FlValue* result = fl_value_new_map();
    fl_value_set_string_take(result, "result", fl_value_new_string("cancelled"));
    return result;
}

enum class Kind { Open, Save, Directory };

// One shown dialog and the call it answers; freed when the dialog responds.
struct PendingDialog {
    FlMethodCall* call;
    GtkFileChooserNative* dialog;
    Kind kind;
};

void onResponse(GtkNativeDialog*, gint response, gpointer data) {
    auto* pending = static_cast<PendingDialog*>(data);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog);
    g_autoptr(FlValue) result = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        if (names != nullptr) {
            result = fl_value_new_map();
            fl_value_set_string_take(result, "result", fl_value_new_string("selected"));
            if (pending->kind == Kind::Save) {
                fl_value_set_string_take(result, "path", fl_value_new_string(static_cast<gchar*>(names->data)));
            } else {
                FlValue* paths = fl_value_new_list();
                for (GSList* n = names; n; n = n->next) {
                    fl_value_append_take(paths, fl_value_new_string(static_cast<gchar*>(n->data)));
                }
                fl_value_set_string_take(result, "paths", paths);
            }
        }
        g_slist_free_full(names, g_free);
    }
    // Anything but a chosen local file (closed, cancelled, nothing chosen) is a cancel.
    if (result == nullptr) result = cancelledResult();
    respondSuccess(pending->call, result);
    g_signal_handlers_disconnect_by_data(pending->dialog, pending);
    g_object_unref(pending->call);
    g_object_unref(pending->dialog);
    delete pending;
}

GtkWindow* parentWindow(FlPluginRegistrar* registrar) {
    FlView* view = fl_plugin_registrar_get_view(registrar);
    if (view == nullptr) return nullptr;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

void showDialog(FlPluginRegistrar* registrar, FlMethodCall* call, Kind kind) {
    FlValue* args = fl_method_call_get_args(call);
    plugin_support::requireMapOrNull(args);
    auto title = optionalString(args, "title");
    auto acceptLabel = optionalString(args, "acceptLabel");
    auto initialDirectory = optionalString(args, "initialDirectory");
    bool multiple = kind != Kind::Save && optionalBool(args, "multiple", false);
    auto filters = kind == Kind::Directory ? std::vector<Filter>{} : readFilters(args);
    std::optional<std::string> suggestedName;
    if (kind == Kind::Save) {
        if (auto raw = optionalString(args, "suggestedName")) suggestedName = plainFileName(*raw);
    }

    const GtkFileChooserAction action = kind == Kind::Open   ? GTK_FILE_CHOOSER_ACTION_OPEN
                                        : kind == Kind::Save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                                             : GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    const char* defaultTitle = kind == Kind::Open   ? (multiple ? "Open Files" : "Open File")
                               : kind == Kind::Save ? "Save File"
                                                    : "Select Folder";
    const char* defaultAccept = kind == Kind::Open ? "_Open" : kind == Kind::Save ? "_Save" : "_Select";
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title ? title->c_str() : defaultTitle, parentWindow(registrar), action,
                                    acceptLabel ? acceptLabel->c_str() : defaultAccept, "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (kind == Kind::Save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (initialDirectory) gtk_file_chooser_set_current_folder(chooser, initialDirectory->c_str());
    if (suggestedName) gtk_file_chooser_set_current_name(chooser, suggestedName->c_str());
    for (const Filter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        for (const auto& p : f.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
        for (const auto& m : f.mimeTypes) gtk_file_filter_add_mime_type(filter, m.c_str());
        if (!f.name.empty()) gtk_file_filter_set_name(filter, f.name.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }

    auto* pending = new PendingDialog{FL_METHOD_CALL(g_object_ref(call)), dialog, kind};
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void onMethodCall(FlMethodChannel*, FlMethodCall* call, gpointer data) {
    auto* registrar = FL_PLUGIN_REGISTRAR(data);
    const std::string method = fl_method_call_get_name(call);
    try {
        if (method == "open") {
            showDialog(registrar, call, Kind::Open);
        } else if (method == "save") {
            showDialog(registrar, call, Kind::Save);
        } else if (method == "selectDirectory") {
            showDialog(registrar, call, Kind::Directory);
        } else {
            fl_method_call_respond_not_implemented(call, nullptr);
        }
    } catch (const CallError& e) {
        respondError(call, e);
    }
}

}  // namespace

void file_selector_plugin_register_with_registrar(FlPluginRegistrar* registrar) {
    g_autoptr(FlMethodCodec) codec = FL_METHOD_CODEC(fl_standard_method_codec_new());
    g_autoptr(FlMethodChannel) channel =
        fl_method_channel_new(fl_plugin_registrar_get_messenger(registrar), kChannelName, codec);
    // The messenger keeps the channel, and the channel the registrar, while the view lives.
    fl_method_channel_set_method_call_handler(channel, onMethodCall, g_object_ref(registrar), g_object_unref);
}
