#pragma once

// Everything the runner and the plug-ins use of the embedding.

#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/fl_engine_project.h"
#include "engine/embedding/fl_event_channel.h"
#include "engine/embedding/fl_message_codec.h"
#include "engine/embedding/fl_method_channel.h"
#include "engine/embedding/fl_method_codec.h"
#include "engine/embedding/fl_method_response.h"
#include "engine/embedding/fl_plugin_registrar.h"
#include "engine/embedding/fl_plugin_registry.h"
#include "engine/embedding/fl_value.h"
#include "engine/embedding/fl_view.h"
