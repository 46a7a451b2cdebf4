#pragma once

// A stand-in file selector plug-in on the platform end of a messenger pair:
// records each call and answers it from a script, or holds it open (a dialog
// still showing) until the test answers it.

#include "engine/embedding/fl_method_channel.h"
#include "engine/embedding/value.h"
#include "plugins/file_selector/client/file_selector.h"
#include "testing/loop.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class ScriptedFileSelector {
public:
    struct Answer {
        engine::Value reply{};
        // An error answer when set: code and message.
        std::optional<std::pair<std::string, std::string>> error{};
        // Left unanswered until answerHeld().
        bool hold = false;
    };
    struct Call {
        std::string method;
        engine::Value args;
    };

    static Answer cancelled() { return {engine::Value::map({{"result", "cancelled"}})}; }
    static Answer selected(std::vector<std::string> paths) {
        engine::Value list = engine::Value::list();
        for (const auto& path : paths) list.append(engine::Value(path));
        return {engine::Value::map({{"result", "selected"}, {"paths", list}})};
    }
    static Answer failure(std::string code, std::string message) {
        return {engine::Value(), std::make_pair(std::move(code), std::move(message))};
    }
    static Answer held() { return {engine::Value(), std::nullopt, true}; }

    ScriptedFileSelector() {
        fl_binary_messenger_new_pair(&platform_, &app_);
        channel_ = fl_method_channel_new(platform_, file_selector::kChannelName, codec_);
        fl_method_channel_set_method_call_handler(channel_, onCall, this, nullptr);
    }
    ~ScriptedFileSelector() {
        for (FlMethodCall* call : held_) g_object_unref(call);
        fl_binary_messenger_shutdown(platform_);
        pumpUntilIdle();
        g_object_unref(channel_);
        g_object_unref(platform_);
        g_object_unref(app_);
        g_object_unref(codec_);
    }
    ScriptedFileSelector(const ScriptedFileSelector&) = delete;
    ScriptedFileSelector& operator=(const ScriptedFileSelector&) = delete;

    // The application's end, for the client.
    FlBinaryMessenger* messenger() const { return app_; }
    void script(Answer answer) { script_.push_back(std::move(answer)); }
    const std::vector<Call>& calls() const { return calls_; }
    std::size_t heldCount() const { return held_.size(); }

    // Answers the oldest held call.
    void answerHeld(const Answer& answer) {
        FlMethodCall* call = held_.front();
        held_.pop_front();
        respond(call, answer);
        g_object_unref(call);
    }

private:
    static void respond(FlMethodCall* call, const Answer& answer) {
        if (answer.error) {
            fl_method_call_respond_error(call, answer.error->first.c_str(), answer.error->second.c_str(), nullptr,
                                         nullptr);
        } else {
            fl_method_call_respond_success(call, answer.reply.get(), nullptr);
        }
    }
    static void onCall(FlMethodChannel*, FlMethodCall* call, gpointer data) {
        auto* self = static_cast<ScriptedFileSelector*>(data);
        self->calls_.push_back({fl_method_call_get_name(call), engine::Value::borrow(fl_method_call_get_args(call))});
        Answer answer = cancelled();
        if (!self->script_.empty()) {
            answer = std::move(self->script_.front());
            self->script_.pop_front();
        }
        if (answer.hold) {
            self->held_.push_back(FL_METHOD_CALL(g_object_ref(call)));
            return;
        }
        respond(call, answer);
    }

    FlBinaryMessenger* platform_ = nullptr;
    FlBinaryMessenger* app_ = nullptr;
    FlMethodCodec* codec_ = FL_METHOD_CODEC(fl_standard_method_codec_new());
    FlMethodChannel* channel_ = nullptr;
    std::deque<Answer> script_;
    std::deque<FlMethodCall*> held_;
    std::vector<Call> calls_;
};

}  // namespace testing_support
