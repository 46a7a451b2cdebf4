#pragma once

// Everything of the async layer in one include.
#include "engine/async/abort.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/async/listenable.h"
#include "engine/async/scheduler.h"
#include "engine/async/stream.h"
#include "engine/async/subscription.h"
#include "engine/async/task_scope.h"
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "engine/async/worker.h"
