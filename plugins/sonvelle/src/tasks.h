// The method handlers' work. The handle_* functions that take a method call
// run on the main thread and queue their task; the others are the worker
// tasks themselves.
#pragma once

#include "engine/embedding/fl_method_channel.h"
#include "plugins/sonvelle/codec/adts.h"
#include "plugins/sonvelle/src/plugin_state.h"
#include "plugins/sonvelle/src/protocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sonvelle::native {

inline constexpr char kOrphanInfix[] = ".orphan";
inline constexpr int kOrphanCandidates = 100;

// The names a non-empty file at `path` may be moved to, in the order tried:
// <dir>/<stem>.orphan<ext>, then .orphan1 to .orphan99.
std::vector<std::string> orphan_candidates(const std::string& path);

// Worker tasks.
Reply handle_start(PluginState* state, const std::string& path, const FormatArgs& format);
Reply handle_append(PluginState* state, const std::vector<uint8_t>& pcm);
Reply handle_pause(PluginState* state);
Reply handle_resume(PluginState* state);
Reply handle_cancel(PluginState* state);
Reply handle_stop(PluginState* state);
Reply handle_resume_path(PluginState* state, const std::string& path, const FormatArgs& format);

// Scans the file and cuts a torn tail. 0 with `scan` filled, or an errno value.
int trim_torn_tail(PluginState* state, int fd, const std::string& path, adts::Scan* scan);
// Cuts the torn tail, syncs and verifies the capture; the finalize result or an error.
Reply seal(PluginState* state, const std::string& path, uint64_t dropped, const std::string& label);

// Main thread: check the arguments and queue the task (or the refusal).
void handle_finalize_path(FlMethodCall* method_call, FlValue* args, PluginState* state);
void handle_finalize_wav_only(FlMethodCall* method_call, FlValue* args, PluginState* state);
void handle_flush(FlMethodCall* method_call, PluginState* state);

}  // namespace sonvelle::native
