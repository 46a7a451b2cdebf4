#pragma once

// The controller logic that both appearance controllers share: load once,
// save the whole record on every change. R is the host's record type (the base
// record or the product's), read with R::fromJson; the host gives its default record.

#include "engine/async/future.h"
#include "engine/state/notifiers.h"
#include "vondi_common/theme/appearance/ui_preferences.h"
#include "vondi_common/theme/appearance/ui_preferences_store.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace vondi {

template <typename R>
class UIPreferencesControllerMixin : public engine::AsyncNotifier<R> {
public:
    // Publishes loading (carrying this record), saves, then publishes the record or the failure.
    engine::Future<void> updatePreferences(R preferences) {
        auto self = this->shared_from_this();
        const std::optional<R> before = currentRecord();
        const std::uint64_t generation = ++updates_;
        // The loading state carries the record being saved, so a setter called
        // during the save builds on this change instead of undoing it.
        this->setState(engine::AsyncValue<R>::data(preferences).asLoading());
        // A listener of that state may have started a newer update, built on
        // this record: writing this one after it would undo that change.
        if (generation != updates_) co_return;
        std::exception_ptr failure;
        try {
            co_await saveStoredPreferences(preferences.toJson());
        } catch (...) {
            failure = std::current_exception();
        }
        // A newer update holds a record built on this one and publishes its own outcome.
        if (!this->mounted() || generation != updates_) co_return;
        if (failure) {
            auto error = engine::AsyncValue<R>::error(failure);
            // The error carries the record as stored, not the change that failed.
            if (before) error = error.copyWithPrevious(engine::AsyncValue<R>::data(*before));
            this->setState(std::move(error));
            co_return;
        }
        this->setData(std::move(preferences));
    }

    engine::Future<void> setThemeMode(ThemeMode mode) { return change({.themeMode = mode}); }
    engine::Future<void> setAppStyle(AppStyle style) { return change({.appStyle = style}); }
    engine::Future<void> setAccentColor(std::uint32_t color) { return change({.accentColor = color}); }

    // On: the current gradient, or Vibrant Mesh when none was ever chosen.
    // Off: the gradient stays in the record.
    engine::Future<void> setUseGradient(bool useGradient) {
        const std::optional<R> current = currentRecord();
        if (!current) return engine::makeReadyFuture();
        UIPreferencesBase::Changes changes{.useGradient = useGradient};
        if (useGradient) changes.gradientConfig = current->gradientConfig.value_or(GradientPresets::vibrantMesh());
        return updatePreferences(current->copyWith(changes));
    }

    engine::Future<void> setGradient(GradientConfig gradient) {
        return change({.useGradient = true, .gradientConfig = std::move(gradient)});
    }

protected:
    virtual R defaultRecord() const = 0;

    // Never ends in an error.
    engine::Future<R> build() override {
        auto self = this->shared_from_this();
        std::optional<Json> stored = co_await loadStoredPreferencesObject();
        if (!stored) co_return defaultRecord();
        try {
            co_return R::fromJson(*stored);
        } catch (...) {
            // One bad value replaces the whole record, not just that field.
            co_return defaultRecord();
        }
    }

    // The record the state holds: its data, or what a loading or error state still carries.
    std::optional<R> currentRecord() const {
        if (!this->mounted()) return std::nullopt;
        if (const R* record = this->state().valueOrNull()) return *record;
        return std::nullopt;
    }

private:
    engine::Future<void> change(const UIPreferencesBase::Changes& changes) {
        const std::optional<R> current = currentRecord();
        if (!current) return engine::makeReadyFuture();
        return updatePreferences(current->copyWith(changes));
    }

    std::uint64_t updates_ = 0;
};

}  // namespace vondi
