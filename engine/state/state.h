#pragma once

// The reactive state container in one include.
//
//   inline const auto lineItemsVersionProvider = engine::counterProvider("lineItemsVersionProvider");
//   inline const auto assessmentTodosProvider =
//       engine::asyncNotifierFamily<AssessmentTodosNotifier, std::string>("assessmentTodosProvider")
//           .autoDispose();
//
//   ProviderContainer container({.overrides = {...}, .observers = {...}});
//   container.read(assessmentTodosProvider(id));               // AsyncValue<TodoList>
//   container.read(assessmentTodosProvider(id).notifier());    // shared_ptr<AssessmentTodosNotifier>
//   co_await container.read(assessmentTodosProvider(id).future());
//
// Inside a build, ref.watch makes the provider depend on what it watches; a
// view holds a ListenerScope and watches or listens through scope.ref().
// Rebuilds of dependents and disposal of auto-dispose providers nobody listens
// to happen on the next main-loop turn; a read in between brings the value up
// to date on the spot.
#include "engine/state/async_value.h"
#include "engine/state/container.h"
#include "engine/state/keys.h"
#include "engine/state/observer.h"
#include "engine/state/providers.h"
