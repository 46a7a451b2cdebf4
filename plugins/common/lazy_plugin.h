#pragma once

// A plug-in split in two libraries, so that start-up does not map what only
// its first use needs. The registrant (what the runner links) opens the
// plug-in's channels at registration. Its implementation library, in the
// registrant's own folder, is opened on the first method call or listen and
// then handles every message. When it cannot be opened (or has no entry),
// that call and every later one is answered with "plugin_unavailable".

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/embedding/fl_event_channel.h"
#include "engine/embedding/fl_method_channel.h"
#include "engine/embedding/fl_plugin_registrar.h"

extern "C" {

// Changes whenever the table below does: a library built for another layout is refused.
#define QUILLORY_PLUGIN_IMPLEMENTATION_ABI 1

// What an implementation library's entry returns: a table that lives as long as the library.
typedef struct {
    uint32_t abi;
    // The plug-in's state for one registrar. events are the registrant's event
    // channels in its order (transfer none; take a reference to keep one).
    void* (*create)(FlPluginRegistrar* registrar, FlEventChannel* const* events);
    // The view is gone: the plug-in goes with it.
    void (*destroy)(void* plugin);
    void (*method_call)(void* plugin, FlMethodCall* call);
    // "listen" and "cancel" on events[index]; NULL accepts.
    FlMethodErrorResponse* (*listen)(void* plugin, size_t index, FlValue* args);
    FlMethodErrorResponse* (*cancel)(void* plugin, size_t index, FlValue* args);
} QuilloryPluginImplementation;

typedef const QuilloryPluginImplementation* (*QuilloryPluginImplementationEntry)(void);

}  // extern "C"

// Marks an implementation library's entry (plug-ins build with hidden visibility).
#define QUILLORY_PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))

namespace plugin_support {

inline constexpr char kPluginUnavailable[] = "plugin_unavailable";

struct LazyPlugin {
    const char* library;        // file name of the implementation library, beside the registrant
    const char* entry;          // its entry's symbol, a QuilloryPluginImplementationEntry
    const char* methodChannel;  // answered with the standard method codec
    std::initializer_list<const char*> eventChannels;
};

// Opens the plug-in's channels on the registrar's messenger; nothing of the
// implementation is loaded yet.
void registerLazyPlugin(FlPluginRegistrar* registrar, const LazyPlugin& plugin);

}  // namespace plugin_support
