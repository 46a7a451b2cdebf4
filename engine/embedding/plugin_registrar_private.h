/*
 * Declares the internal factory for a registrar over a view and its messenger.
 */
#pragma once

#include "engine/embedding/fl_plugin_registrar.h"

namespace engine::detail {

FlPluginRegistrar* newPluginRegistrar(FlView* view, FlBinaryMessenger* messenger);

}  // namespace engine::detail
