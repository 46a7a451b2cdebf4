#include "plugins/common/lazy_plugin.h"

#include <dlfcn.h>

#include <string>
#include <vector>

#include "engine/embedding/fl_method_codec.h"
#include "plugins/common/method_call.h"

namespace plugin_support {

namespace {

// The folder of the library this code is linked into: the registrant's.
std::string ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&registerLazyPlugin), &info) == 0 || info.dli_fname == nullptr) return {};
    g_autofree gchar* folder = g_path_get_dirname(info.dli_fname);
    return folder;
}

struct Lazy {
    std::string library;
    std::string entry;
    std::string path;  // fixed at registration, before anything can change the working directory
    std::vector<FlEventChannel*> events;

    bool tried = false;
    const QuilloryPluginImplementation* implementation = nullptr;
    void* plugin = nullptr;
    FlPluginRegistrar* registrar = nullptr;  // until the implementation takes over
    std::string failure;

    ~Lazy() {
        if (plugin) implementation->destroy(plugin);
        for (FlEventChannel* channel : events) {
            fl_event_channel_set_stream_handlers(channel, nullptr, nullptr, nullptr, nullptr);
            g_object_unref(channel);
        }
        g_clear_object(&registrar);
    }

    // Opens the implementation once; false (and failure says why) when it cannot be used.
    bool load() {
        if (tried) return plugin != nullptr;
        tried = true;
        open();
        g_clear_object(&registrar);
        if (plugin == nullptr) g_warning("%s", failure.c_str());
        return plugin != nullptr;
    }

    void open() {
        // An empty name would open the program itself.
        if (path.empty()) {
            failure = "cannot load " + library + ": the registrant's folder is unknown";
            return;
        }
        // Never closed: what the library registers (types, threads) outlives any one view.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            failure = "cannot load " + library + ": " + (why ? why : "unknown error");
            return;
        }
        auto get = reinterpret_cast<QuilloryPluginImplementationEntry>(dlsym(handle, entry.c_str()));
        if (get == nullptr) {
            failure = library + " has no entry " + entry;
            return;
        }
        const QuilloryPluginImplementation* table = get();
        if (table == nullptr || table->abi != QUILLORY_PLUGIN_IMPLEMENTATION_ABI) {
            failure = library + " does not match its registrant (interface " +
                      (table ? std::to_string(table->abi) : std::string("none")) + ", expected " +
                      std::to_string(QUILLORY_PLUGIN_IMPLEMENTATION_ABI) + ")";
            return;
        }
        implementation = table;
        plugin = table->create(registrar, events.data());
        if (plugin == nullptr) failure = library + " could not start";
    }
};

void onMethodCall(FlMethodChannel*, FlMethodCall* call, gpointer data) {
    auto& lazy = *static_cast<Lazy*>(data);
    if (!lazy.load()) {
        respondError(call, kPluginUnavailable, lazy.failure);
        return;
    }
    lazy.implementation->method_call(lazy.plugin, call);
}

size_t indexOf(const Lazy& lazy, FlEventChannel* channel) {
    for (size_t i = 0; i < lazy.events.size(); ++i) {
        if (lazy.events[i] == channel) return i;
    }
    return lazy.events.size();
}

FlMethodErrorResponse* onListen(FlEventChannel* channel, FlValue* args, gpointer data) {
    auto& lazy = *static_cast<Lazy*>(data);
    if (!lazy.load()) return fl_method_error_response_new(kPluginUnavailable, lazy.failure.c_str(), nullptr);
    if (lazy.implementation->listen == nullptr) return nullptr;
    return lazy.implementation->listen(lazy.plugin, indexOf(lazy, channel), args);
}

FlMethodErrorResponse* onCancel(FlEventChannel* channel, FlValue* args, gpointer data) {
    auto& lazy = *static_cast<Lazy*>(data);
    // Nothing was loaded, so nothing listens: there is nothing to stop.
    if (lazy.plugin == nullptr) return nullptr;
    if (lazy.implementation->cancel == nullptr) return nullptr;
    return lazy.implementation->cancel(lazy.plugin, indexOf(lazy, channel), args);
}

}  // namespace

void registerLazyPlugin(FlPluginRegistrar* registrar, const LazyPlugin& plugin) {
    auto* lazy = new Lazy{};
    lazy->library = plugin.library;
    lazy->entry = plugin.entry;
    const std::string folder = ownFolder();
    lazy->path = folder.empty() ? std::string() : folder + "/" + plugin.library;
    lazy->registrar = FL_PLUGIN_REGISTRAR(g_object_ref(registrar));

    g_autoptr(FlMethodCodec) codec = FL_METHOD_CODEC(fl_standard_method_codec_new());
    FlBinaryMessenger* messenger = fl_plugin_registrar_get_messenger(registrar);
    for (const char* name : plugin.eventChannels) {
        FlEventChannel* channel = fl_event_channel_new(messenger, name, codec);
        fl_event_channel_set_stream_handlers(channel, onListen, onCancel, lazy, nullptr);
        lazy->events.push_back(channel);
    }
    g_autoptr(FlMethodChannel) channel = fl_method_channel_new(messenger, plugin.methodChannel, codec);
    // The messenger keeps the channel while the view lives; the plug-in goes with it.
    fl_method_channel_set_method_call_handler(channel, onMethodCall, lazy,
                                              [](gpointer data) { delete static_cast<Lazy*>(data); });
}

}  // namespace plugin_support
