// The web view plug-in's implementation library: everything that needs WebKit.
#include <glib/gstdio.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/embedding/fl_embedding.h"
#include "plugins/common/lazy_plugin.h"
#include "plugins/common/method_call.h"

namespace {

using plugin_support::CallError;
using plugin_support::intInRange;
using plugin_support::invalidArguments;
using plugin_support::member;
using plugin_support::optionalBool;
using plugin_support::optionalString;
using plugin_support::requiredBool;
using plugin_support::requiredInt;
using plugin_support::requiredString;
using plugin_support::respondError;
using plugin_support::respondSuccess;
using plugin_support::stringOf;

constexpr int64_t kDefaultNavigationTimeoutMs = 10000;

// Without network a view loads only what is already in hand.
constexpr char kNoNetworkRules[] = R"([
  {"trigger": {"url-filter": ".*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^about:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^data:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^blob:"}, "action": {"type": "ignore-previous-rules"}}
])";

// The handler console.error is forwarded to: a name no application handler can take.
constexpr char kConsoleHandler[] = "console-forward";

// Runs at document start in every frame: console.error still logs, and its
// arguments, as text joined by spaces, go to the console handler.
constexpr char kConsoleScript[] = R"((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var forward = handlers && handlers['console-forward'];
  if (!forward) return;
  var original = console.error;
  function asText(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return String(value);
    try { var json = JSON.stringify(value); return json === undefined ? String(value) : json; }
    catch (e) { return String(value); }
  }
  console.error = function () {
    try { forward.postMessage(Array.prototype.map.call(arguments, asText).join(' ')); } catch (e) {}
    return original.apply(console, arguments);
  };
})();)";

std::string lowerScheme(const std::string& url) {
    const char* scheme = g_uri_peek_scheme(url.c_str());
    return scheme ? scheme : "";
}

bool validHandlerName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        if (!g_ascii_isalnum(c) && c != '_') return false;
    }
    return true;
}

// "scheme://host:port" of an http or https origin (lower case, default port
// filled in); none for anything else, or an address with a path or more.
std::optional<std::string> normalisedOrigin(const std::string& text) {
    g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return std::nullopt;
    g_autofree gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
    const std::string s = scheme;
    const char* host = g_uri_get_host(uri);
    if ((s != "http" && s != "https") || host == nullptr || *host == '\0') return std::nullopt;
    const std::string path = g_uri_get_path(uri);
    if ((!path.empty() && path != "/") || g_uri_get_query(uri) || g_uri_get_fragment(uri) || g_uri_get_userinfo(uri)) {
        return std::nullopt;
    }
    g_autofree gchar* lowered = g_ascii_strdown(host, -1);
    std::string h = lowered;
    if (h.find(':') != std::string::npos) h = "[" + h + "]";
    const int port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : (s == "https" ? 443 : 80);
    return s + "://" + h + ":" + std::to_string(port);
}

std::string escapedForFilter(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view(".^$*+?()[]{}|\\/").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// Content rules that block every load but those of the origins (and what is already in hand).
std::string originRules(const std::vector<std::string>& origins) {
    std::string rules = R"([{"trigger": {"url-filter": ".*"}, "action": {"type": "block"}})";
    auto allow = [&rules](const std::string& prefix) {
        g_autofree gchar* quoted = g_strescape(("^" + escapedForFilter(prefix) + "[/?#]").c_str(), nullptr);
        rules += std::string(R"(, {"trigger": {"url-filter": ")") + quoted +
                 R"("}, "action": {"type": "ignore-previous-rules"}})";
    };
    for (const auto& origin : origins) {
        allow(origin);
        // WebKit writes a default port out of the address.
        const bool https = origin.rfind("https:", 0) == 0;
        const std::string defaultPort = https ? ":443" : ":80";
        if (origin.size() > defaultPort.size() && origin.compare(origin.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0) {
            allow(origin.substr(0, origin.size() - defaultPort.size()));
        }
    }
    for (const char* scheme : {"about", "data", "blob"}) {
        rules += std::string(R"(, {"trigger": {"url-filter": "^)") + scheme +
                 R"(:"}, "action": {"type": "ignore-previous-rules"}})";
    }
    return rules + "]";
}

const char* navigationTypeName(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return "link";
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return "formSubmitted";
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return "backForward";
        case WEBKIT_NAVIGATION_TYPE_RELOAD: return "reload";
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return "formResubmitted";
        default: return "other";
    }
}

struct Plugin;

struct Options {
    bool javaScript = false;
    bool network = false;
    bool forwardNavigation = false;
    bool transparent = false;
    bool forwardConsole = false;
    int64_t navigationTimeoutMs = kDefaultNavigationTimeoutMs;
    std::vector<std::string> handlers;
    // Normalised "scheme://host:port"; with network, the only origins the view reaches.
    std::vector<std::string> allowedOrigins;
};

struct FilterSlot {
    WebKitUserContentFilter* filter = nullptr;
    bool compiling = false;
    std::vector<std::function<void(WebKitUserContentFilter*, const GError*)>> waiting;
};

struct PendingDecision {
    WebKitPolicyDecision* decision;
    guint timeout;
};

struct View {
    Plugin* plugin;
    int64_t id;
    Options options;
    WebKitWebView* web = nullptr;
    // The address the application last asked this view to load: not asked about again.
    std::optional<std::string> ownLoad;
    std::map<int64_t, PendingDecision> pending;
    // The scrolling rules "configure" set; none means the page's own.
    WebKitUserStyleSheet* scrollSheet = nullptr;
};

struct Plugin {
    FlPluginRegistrar* registrar;
    FlEventChannel* events;
    std::map<int64_t, std::unique_ptr<View>> views;
    int64_t nextViewId = 1;
    int64_t nextRequestId = 1;
    // The content filters (no network, or only some origins), each compiled once into a private folder.
    std::string filterDir;
    WebKitUserContentFilterStore* filterStore = nullptr;
    std::map<std::string, FilterSlot> filters;
    GCancellable* cancellable = g_cancellable_new();

    ~Plugin();
    void send(View& view, const char* type, FlValue* fields);
    void closeView(View& view);
};

// fields: a map (transfer full) that gains "type" and "viewId" in front.
void Plugin::send(View& view, const char* type, FlValue* fields) {
    g_autoptr(FlValue) event = fl_value_new_map();
    fl_value_set_string_take(event, "type", fl_value_new_string(type));
    fl_value_set_string_take(event, "viewId", fl_value_new_int(view.id));
    for (size_t i = 0; i < fl_value_get_length(fields); ++i) {
        fl_value_set(event, fl_value_get_map_key(fields, i), fl_value_get_map_value(fields, i));
    }
    fl_value_unref(fields);
    fl_event_channel_send(events, event, nullptr, nullptr);
}

FlValue* fields(std::initializer_list<std::pair<const char*, FlValue*>> entries) {
    FlValue* map = fl_value_new_map();
    for (const auto& [key, value] : entries) fl_value_set_string_take(map, key, value);
    return map;
}

FlValue* text(const char* value) { return fl_value_new_string(value ? value : ""); }

void decide(WebKitPolicyDecision* decision, bool allow) {
    if (allow) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
}

bool finishPending(View& view, int64_t requestId, bool allow) {
    auto it = view.pending.find(requestId);
    if (it == view.pending.end()) return false;
    PendingDecision pending = it->second;
    view.pending.erase(it);
    g_clear_handle_id(&pending.timeout, g_source_remove);
    decide(pending.decision, allow);
    g_object_unref(pending.decision);
    return true;
}

void Plugin::closeView(View& view) {
    while (!view.pending.empty()) finishPending(view, view.pending.begin()->first, false);
    if (view.web == nullptr) return;
    g_signal_handlers_disconnect_by_data(view.web, &view);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view.web), &view);
    if (view.scrollSheet) {
        webkit_user_style_sheet_unref(view.scrollSheet);
        view.scrollSheet = nullptr;
    }
    FlView* host = fl_plugin_registrar_get_view(registrar);
    if (host) fl_view_unregister_platform_view(host, view.id);
    gtk_widget_destroy(GTK_WIDGET(view.web));
    g_clear_object(&view.web);
}

void removeTree(const std::string& dir) {
    if (dir.empty()) return;
    g_autoptr(GDir) handle = g_dir_open(dir.c_str(), 0, nullptr);
    if (handle) {
        while (const char* name = g_dir_read_name(handle)) {
            std::string path = dir + "/" + name;
            if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
                removeTree(path);
            } else {
                g_remove(path.c_str());
            }
        }
    }
    g_rmdir(dir.c_str());
}

Plugin::~Plugin() {
    g_cancellable_cancel(cancellable);
    for (auto& [id, view] : views) closeView(*view);
    views.clear();
    for (auto& [id, slot] : filters) {
        if (slot.filter) webkit_user_content_filter_unref(slot.filter);
    }
    g_clear_object(&filterStore);
    removeTree(filterDir);
    g_object_unref(cancellable);
    g_object_unref(events);
    g_object_unref(registrar);
}

// --- WebKit signals -------------------------------------------------------

bool schemeAllowedWithoutAsking(const View& view, const std::string& scheme) {
    if (scheme == "about" || scheme == "data") return true;
    return view.options.network && (scheme == "http" || scheme == "https");
}

gboolean onNavigationTimeout(gpointer data);

struct TimeoutKey {
    View* view;
    int64_t requestId;
};

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto& view = *static_cast<View*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Nothing is saved behind the application's back.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        decide(decision, webkit_response_policy_decision_is_mime_type_supported(response));
        return TRUE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool userGesture = webkit_navigation_action_is_user_gesture(action);

    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        if (view.options.forwardNavigation) {
            view.plugin->send(view, "newWindowRequest",
                              fields({{"url", text(url.c_str())}, {"userGesture", fl_value_new_bool(userGesture)}}));
        }
        return TRUE;
    }

    // WebKit writes an empty http path as "/".
    if (view.ownLoad && (url == *view.ownLoad || url == *view.ownLoad + "/") &&
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER) {
        view.ownLoad.reset();
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (!view.options.forwardNavigation) {
        decide(decision, schemeAllowedWithoutAsking(view, lowerScheme(url)));
        return TRUE;
    }

    const int64_t requestId = view.plugin->nextRequestId++;
    auto* key = new TimeoutKey{&view, requestId};
    guint timeout = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(view.options.navigationTimeoutMs),
                                       onNavigationTimeout, key, [](gpointer p) { delete static_cast<TimeoutKey*>(p); });
    view.pending[requestId] = PendingDecision{WEBKIT_POLICY_DECISION(g_object_ref(decision)), timeout};
    view.plugin->send(
        view, "navigationRequest",
        fields({{"requestId", fl_value_new_int(requestId)},
                {"url", text(url.c_str())},
                {"navigationType", text(navigationTypeName(webkit_navigation_action_get_navigation_type(action)))},
                {"userGesture", fl_value_new_bool(userGesture)},
                {"redirect", fl_value_new_bool(webkit_navigation_action_is_redirect(action))}}));
    return TRUE;
}

gboolean onNavigationTimeout(gpointer data) {
    auto* key = static_cast<TimeoutKey*>(data);
    auto it = key->view->pending.find(key->requestId);
    if (it != key->view->pending.end()) {
        // This source is ending: finishPending must not remove it again.
        it->second.timeout = 0;
        finishPending(*key->view, key->requestId, false);
    }
    return G_SOURCE_REMOVE;
}

void onLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
    auto& view = *static_cast<View*>(data);
    const char* url = webkit_web_view_get_uri(web);
    if (event == WEBKIT_LOAD_STARTED) {
        view.plugin->send(view, "loadStarted", fields({{"url", text(url)}}));
    } else if (event == WEBKIT_LOAD_FINISHED) {
        int64_t status = 0;
        if (WebKitWebResource* resource = webkit_web_view_get_main_resource(web)) {
            if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
                status = webkit_uri_response_get_status_code(response);
            }
        }
        view.plugin->send(view, "loadFinished", fields({{"url", text(url)}, {"httpStatus", fl_value_new_int(status)}}));
    }
}

void onProgress(WebKitWebView* web, GParamSpec*, gpointer data) {
    auto& view = *static_cast<View*>(data);
    view.plugin->send(view, "loadProgress",
                      fields({{"progress", fl_value_new_float(webkit_web_view_get_estimated_load_progress(web))}}));
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error, gpointer data) {
    auto& view = *static_cast<View*>(data);
    view.plugin->send(view, "loadFailed",
                      fields({{"url", text(failingUri)},
                              {"domain", text(g_quark_to_string(error->domain))},
                              {"code", fl_value_new_int(error->code)},
                              {"message", text(error->message)}}));
    // WebKit's own error page would need JavaScript-free rendering we don't control.
    return TRUE;
}

gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

// Zoom stays at 1: neither the keyboard nor the pointer changes it.
void onZoomChanged(WebKitWebView* web, GParamSpec*, gpointer) {
    if (webkit_web_view_get_zoom_level(web) != 1.0) webkit_web_view_set_zoom_level(web, 1.0);
}

gboolean onZoomKey(GtkWidget*, GdkEventKey* event, gpointer) {
    if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
    switch (event->keyval) {
        case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_minus: case GDK_KEY_0:
        case GDK_KEY_KP_Add: case GDK_KEY_KP_Subtract: case GDK_KEY_KP_0:
            return TRUE;
        default:
            return FALSE;
    }
}

gboolean onZoomScroll(GtkWidget*, GdkEventScroll* event, gpointer) { return (event->state & GDK_CONTROL_MASK) != 0; }

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& view = *static_cast<View*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // The handler name is the signal detail; recover it from the emission.
    const GSignalInvocationHint* hint = g_signal_get_invocation_hint(webkit_web_view_get_user_content_manager(view.web));
    const char* name = hint && hint->detail ? g_quark_to_string(hint->detail) : "";
    g_autofree gchar* body = nullptr;
    const bool isString = jsc_value_is_string(value);
    body = isString ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
    view.plugin->send(view, "scriptMessage",
                      fields({{"name", text(name)},
                              {"body", text(body ? body : "null")},
                              {"bodyIsJson", fl_value_new_bool(!isString)},
                              {"url", text(webkit_web_view_get_uri(view.web))}}));
}

void onConsoleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& view = *static_cast<View*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    g_autofree gchar* message = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    if (message == nullptr) return;
    view.plugin->send(view, "consoleMessage", fields({{"level", text("error")}, {"message", text(message)}}));
}
G_GNUC_END_IGNORE_DEPRECATIONS

// --- methods --------------------------------------------------------------

View& findView(Plugin& plugin, FlValue* args) {
    const int64_t id = requiredInt(args, "viewId");
    auto it = plugin.views.find(id);
    if (it == plugin.views.end()) throw CallError("unknown_view", "no web view " + std::to_string(id));
    return *it->second;
}

Options readOptions(FlValue* args) {
    plugin_support::requireMapOrNull(args);
    Options options;
    options.javaScript = optionalBool(args, "javaScriptEnabled", false);
    options.network = optionalBool(args, "networkEnabled", false);
    options.forwardNavigation = optionalBool(args, "forwardNavigation", false);
    options.transparent = optionalBool(args, "transparentBackground", false);
    options.forwardConsole = optionalBool(args, "forwardConsole", false);
    options.navigationTimeoutMs = intInRange(args, "navigationTimeoutMs", kDefaultNavigationTimeoutMs, 0, G_MAXINT);
    if (FlValue* list = member(args, "allowedOrigins")) {
        if (fl_value_get_type(list) != FL_VALUE_TYPE_LIST) throw invalidArguments("\"allowedOrigins\" must be a list");
        for (size_t i = 0; i < fl_value_get_length(list); ++i) {
            FlValue* item = fl_value_get_list_value(list, i);
            auto origin = fl_value_get_type(item) == FL_VALUE_TYPE_STRING ? normalisedOrigin(stringOf(item)) : std::nullopt;
            if (!origin) throw invalidArguments("allowed origins are http or https scheme://host[:port]");
            options.allowedOrigins.push_back(*origin);
        }
        if (options.allowedOrigins.empty()) throw invalidArguments("\"allowedOrigins\" must name an origin");
    }
    if (FlValue* list = member(args, "scriptMessageHandlers")) {
        if (fl_value_get_type(list) != FL_VALUE_TYPE_LIST) throw invalidArguments("\"scriptMessageHandlers\" must be a list");
        for (size_t i = 0; i < fl_value_get_length(list); ++i) {
            FlValue* item = fl_value_get_list_value(list, i);
            if (fl_value_get_type(item) != FL_VALUE_TYPE_STRING || !validHandlerName(stringOf(item))) {
                throw invalidArguments("script message handler names are letters, digits and _");
            }
            options.handlers.push_back(stringOf(item));
        }
    }
    return options;
}

void makeView(Plugin& plugin, FlMethodCall* call, const Options& options, WebKitUserContentFilter* filter) {
    FlView* host = fl_plugin_registrar_get_view(plugin.registrar);
    if (host == nullptr) throw CallError("no_view", "the engine view is gone");

    auto view = std::make_unique<View>();
    view->plugin = &plugin;
    view->id = plugin.nextViewId++;
    view->options = options;

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, options.javaScript);
    webkit_settings_set_enable_javascript_markup(settings, options.javaScript);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (filter) webkit_user_content_manager_add_filter(content, filter);
    view->web = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "user-content-manager", content, nullptr)));
    g_object_unref(settings);
    g_object_unref(content);

    View* raw = view.get();
    if (options.forwardConsole && options.javaScript) {
        std::string signal = std::string("script-message-received::") + kConsoleHandler;
        g_signal_connect(content, signal.c_str(), G_CALLBACK(onConsoleMessage), raw);
        webkit_user_content_manager_register_script_message_handler(content, kConsoleHandler);
        WebKitUserScript* script = webkit_user_script_new(kConsoleScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    for (const auto& name : options.handlers) {
        std::string signal = "script-message-received::" + name;
        g_signal_connect(content, signal.c_str(), G_CALLBACK(onScriptMessage), raw);
        webkit_user_content_manager_register_script_message_handler(content, name.c_str());
    }
    g_signal_connect(view->web, "decide-policy", G_CALLBACK(onDecidePolicy), raw);
    g_signal_connect(view->web, "load-changed", G_CALLBACK(onLoadChanged), raw);
    g_signal_connect(view->web, "load-failed", G_CALLBACK(onLoadFailed), raw);
    g_signal_connect(view->web, "notify::estimated-load-progress", G_CALLBACK(onProgress), raw);
    g_signal_connect(view->web, "permission-request", G_CALLBACK(onPermissionRequest), raw);
    g_signal_connect(view->web, "notify::zoom-level", G_CALLBACK(onZoomChanged), raw);
    g_signal_connect(view->web, "key-press-event", G_CALLBACK(onZoomKey), raw);
    g_signal_connect(view->web, "scroll-event", G_CALLBACK(onZoomScroll), raw);
    if (options.transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view->web, &clear);
    }
    gtk_widget_show(GTK_WIDGET(view->web));
    fl_view_register_platform_view(host, view->id, GTK_WIDGET(view->web));
    const int64_t id = view->id;
    plugin.views.emplace(id, std::move(view));
    g_autoptr(FlValue) result = fl_value_new_int(id);
    respondSuccess(call, result);
}

struct FilterRequest {
    Plugin* plugin;
    std::string id;
};

void onFilterSaved(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<FilterRequest> request(static_cast<FilterRequest*>(data));
    g_autoptr(GError) error = nullptr;
    WebKitUserContentFilter* filter =
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the plug-in is gone
    FilterSlot& slot = request->plugin->filters[request->id];
    slot.compiling = false;
    slot.filter = filter;
    auto waiting = std::move(slot.waiting);
    slot.waiting.clear();
    for (auto& callback : waiting) callback(filter, error);
}

// Runs then with the filter compiled from rules, compiling it on first need.
void withFilter(Plugin& plugin, const std::string& rules,
                std::function<void(WebKitUserContentFilter*, const GError*)> then) {
    g_autofree gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, rules.c_str(), -1);
    const std::string id = std::string("rules-") + digest;
    FilterSlot& slot = plugin.filters[id];
    if (slot.filter) {
        then(slot.filter, nullptr);
        return;
    }
    slot.waiting.push_back(std::move(then));
    if (slot.compiling) return;
    if (plugin.filterStore == nullptr) {
        g_autoptr(GError) error = nullptr;
        g_autofree gchar* dir = g_dir_make_tmp("quillory-webview-XXXXXX", &error);
        if (dir == nullptr) {
            auto waiting = std::move(slot.waiting);
            slot.waiting.clear();
            for (auto& callback : waiting) callback(nullptr, error);
            return;
        }
        plugin.filterDir = dir;
        plugin.filterStore = webkit_user_content_filter_store_new(dir);
    }
    slot.compiling = true;
    g_autoptr(GBytes) bytes = g_bytes_new(rules.data(), rules.size());
    webkit_user_content_filter_store_save(plugin.filterStore, id.c_str(), bytes, plugin.cancellable, onFilterSaved,
                                          new FilterRequest{&plugin, id});
}

void create(Plugin& plugin, FlMethodCall* call) {
    Options options = readOptions(fl_method_call_get_args(call));
    if (options.network && options.allowedOrigins.empty()) {
        makeView(plugin, call, options, nullptr);
        return;
    }
    // Without its filter the view would reach the network, or origins it was kept from: fail closed.
    const std::string rules = options.network ? originRules(options.allowedOrigins) : std::string(kNoNetworkRules);
    FlMethodCall* held = FL_METHOD_CALL(g_object_ref(call));
    withFilter(plugin, rules, [&plugin, held, options](WebKitUserContentFilter* filter, const GError* error) {
        if (filter == nullptr) {
            respondError(held, "create_failed",
                         std::string("cannot scope the network: ") + (error ? error->message : "unknown"));
        } else {
            try {
                makeView(plugin, held, options, filter);
            } catch (const CallError& e) {
                respondError(held, e);
            }
        }
        g_object_unref(held);
    });
}

void loadHtml(Plugin& plugin, FlValue* args) {
    View& view = findView(plugin, args);
    const std::string html = requiredString(args, "html");
    auto base = optionalString(args, "baseUrl");
    if (base) {
        const std::string scheme = lowerScheme(*base);
        if (scheme != "http" && scheme != "https" && scheme != "about" && scheme != "data") {
            throw CallError("unsupported_scheme", "baseUrl must be an http, https, about or data address");
        }
    }
    view.ownLoad = base.value_or("about:blank");
    webkit_web_view_load_html(view.web, html.c_str(), base ? base->c_str() : nullptr);
}

void loadUrl(Plugin& plugin, FlValue* args) {
    View& view = findView(plugin, args);
    const std::string url = requiredString(args, "url");
    const std::string scheme = lowerScheme(url);
    if (scheme != "http" && scheme != "https" && scheme != "about" && scheme != "data") {
        throw CallError("unsupported_scheme", "only http, https, about and data addresses load");
    }
    view.ownLoad = url;
    webkit_web_view_load_uri(view.web, url.c_str());
}

// Scrolling and scroll bars through a user style sheet, so they hold for every page the view loads.
void configure(Plugin& plugin, FlValue* args) {
    View& view = findView(plugin, args);
    const bool vertical = optionalBool(args, "verticalScrollEnabled", true);
    const bool horizontal = optionalBool(args, "horizontalScrollEnabled", true);
    const bool verticalBar = optionalBool(args, "verticalScrollBarVisible", true);
    const bool horizontalBar = optionalBool(args, "horizontalScrollBarVisible", true);
    std::string css;
    if (!vertical) css += "html{overflow-y:hidden !important;}";
    if (!horizontal) css += "html{overflow-x:hidden !important;}";
    if (!verticalBar || !horizontalBar) {
        // Hiding one bar styles both: the other gets a plain thumb.
        css += "::-webkit-scrollbar{width:10px;height:10px;background:transparent;}"
               "::-webkit-scrollbar-thumb{background:rgba(128,128,128,0.5);border-radius:5px;}";
        if (!verticalBar) css += "::-webkit-scrollbar:vertical{width:0 !important;display:none;}";
        if (!horizontalBar) css += "::-webkit-scrollbar:horizontal{height:0 !important;display:none;}";
    }
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view.web);
    if (view.scrollSheet) {
        webkit_user_content_manager_remove_style_sheet(content, view.scrollSheet);
        webkit_user_style_sheet_unref(view.scrollSheet);
        view.scrollSheet = nullptr;
    }
    if (!css.empty()) {
        view.scrollSheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(content, view.scrollSheet);
    }
    webkit_web_view_set_zoom_level(view.web, 1.0);
}

struct Evaluation {
    FlMethodCall* call;
};

void onEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value == nullptr) {
        respondError(evaluation->call, "javascript_error", error ? error->message : "evaluation failed");
    } else if (jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
        respondSuccess(evaluation->call, nullptr);
    } else {
        g_autofree gchar* out = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
        g_autoptr(FlValue) reply = fl_value_new_string(out ? out : "");
        respondSuccess(evaluation->call, reply);
    }
    g_object_unref(evaluation->call);
}

void evaluate(Plugin& plugin, FlMethodCall* call) {
    FlValue* args = fl_method_call_get_args(call);
    View& view = findView(plugin, args);
    const std::string script = requiredString(args, "script");
    if (!view.options.javaScript) throw CallError("javascript_disabled", "the view was made without JavaScript");
    auto* evaluation = new Evaluation{FL_METHOD_CALL(g_object_ref(call))};
    webkit_web_view_evaluate_javascript(view.web, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, onEvaluated, evaluation);
}

void onMethodCall(void* data, FlMethodCall* call) {
    auto& plugin = *static_cast<Plugin*>(data);
    const std::string method = fl_method_call_get_name(call);
    FlValue* args = fl_method_call_get_args(call);
    try {
        if (method == "create") {
            create(plugin, call);
        } else if (method == "loadHtml") {
            loadHtml(plugin, args);
            respondSuccess(call, nullptr);
        } else if (method == "loadUrl") {
            loadUrl(plugin, args);
            respondSuccess(call, nullptr);
        } else if (method == "configure") {
            configure(plugin, args);
            respondSuccess(call, nullptr);
        } else if (method == "evaluateJavascript") {
            evaluate(plugin, call);
        } else if (method == "decideNavigation") {
            View& view = findView(plugin, args);
            const int64_t requestId = requiredInt(args, "requestId");
            if (!finishPending(view, requestId, requiredBool(args, "allow"))) {
                throw CallError("unknown_request", "no pending navigation " + std::to_string(requestId));
            }
            respondSuccess(call, nullptr);
        } else if (method == "dispose") {
            View& view = findView(plugin, args);
            plugin.closeView(view);
            plugin.views.erase(view.id);
            respondSuccess(call, nullptr);
        } else {
            fl_method_call_respond_not_implemented(call, nullptr);
        }
    } catch (const CallError& e) {
        respondError(call, e);
    }
}

void* createPlugin(FlPluginRegistrar* registrar, FlEventChannel* const* events) {
    auto* plugin = new Plugin{};
    plugin->registrar = FL_PLUGIN_REGISTRAR(g_object_ref(registrar));
    plugin->events = FL_EVENT_CHANNEL(g_object_ref(events[0]));
    return plugin;
}

void destroyPlugin(void* plugin) { delete static_cast<Plugin*>(plugin); }

constexpr QuilloryPluginImplementation kImplementation = {
    .abi = QUILLORY_PLUGIN_IMPLEMENTATION_ABI,
    .create = createPlugin,
    .destroy = destroyPlugin,
    .method_call = onMethodCall,
    .listen = nullptr,  // streams are accepted as they are
    .cancel = nullptr,
};

}  // namespace

QUILLORY_PLUGIN_ENTRY const QuilloryPluginImplementation* web_view_plugin_implementation(void) {
    return &kImplementation;
}
