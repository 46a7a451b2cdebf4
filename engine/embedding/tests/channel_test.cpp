/*
 * Drives the channels end to end over a connected pair of messengers in one process: plug-in
 * channels sit on platform_, application channels on app_, and messages are delivered as the test
 * pumps the main loop. Callbacks record into test state through their data pointer, and the tests
 * pump until that state shows what they wait for. Channels sets up and shuts down the pair,
 * EventChannels adds a plug-in stream that notes its listen and cancel calls, and the
 * MessengerLifetime test builds and tears down its own pair because teardown is what it checks.
 */
#include "engine/embedding/event_channel.h"
#include "engine/embedding/fl_event_channel.h"
#include "engine/embedding/fl_method_channel.h"
#include "engine/embedding/method_channel.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using engine::Value;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

// A platform end with plug-in channels and an application end, as the view sets them up.
class Channels : public ::testing::Test {
protected:
    // Done in the constructor and not in SetUp, so that a derived fixture's member initializers
    // can already use platform_.
    Channels() { fl_binary_messenger_new_pair(&platform_, &app_); }
    ~Channels() override {
        fl_binary_messenger_shutdown(platform_);
        // Lets whatever is still queued after the shutdown run while the fixture still holds both
        // messengers and the codec.
        pumpUntilIdle();
        g_object_unref(platform_);
        g_object_unref(app_);
        g_object_unref(codec_);
    }

    // The caller owns the returned channel and has to drop it, usually through g_autoptr.
    FlMethodChannel* newPluginChannel(const char* name) { return fl_method_channel_new(platform_, name, codec_); }

    // Answers "add" and "fail"; anything else is not implemented.
    static void calculator(FlMethodChannel*, FlMethodCall* call, gpointer) {
        std::string method = fl_method_call_get_name(call);
        FlValue* args = fl_method_call_get_args(call);
        if (method == "add") {
            // Expects a map with integers under "a" and "b"; a call to "add" that reaches this
            // handler must supply both.
            g_autoptr(FlValue) sum = fl_value_new_int(fl_value_get_int(fl_value_lookup_string(args, "a")) +
                                                      fl_value_get_int(fl_value_lookup_string(args, "b")));
            fl_method_call_respond_success(call, sum, nullptr);
        } else if (method == "fail") {
            Value details = Value::map({{"path", "/x"}});
            fl_method_call_respond_error(call, "BAD", "went wrong", details.get(), nullptr);
        } else {
            fl_method_call_respond_not_implemented(call, nullptr);
        }
    }

    FlBinaryMessenger* platform_ = nullptr;
    FlBinaryMessenger* app_ = nullptr;
    FlMethodCodec* codec_ = FL_METHOD_CODEC(fl_standard_method_codec_new());
};

TEST_F(Channels, MessagesAndRepliesAreDeliveredOnLaterLoopTurns) {
    struct Log {
        std::vector<std::string> events;
        FlBinaryMessenger* platform;
    } log{{}, platform_};
    fl_binary_messenger_set_message_handler_on_channel(
        platform_, "echo",
        [](FlBinaryMessenger* messenger, const gchar*, GBytes* message, FlBinaryMessengerResponseHandle* handle,
           gpointer data) {
            auto* log = static_cast<Log*>(data);
            log->events.push_back("handler");
            EXPECT_EQ(messenger, log->platform);
            // Answers from inside the handler. The entry "responded" that follows shows whether
            // the reply callback ran within this call or on a later turn.
            fl_binary_messenger_send_response(messenger, handle, message, nullptr);
            log->events.push_back("responded");
        },
        &log, nullptr);

    // The length 2 leaves out the terminating NUL, which is why the reply callback builds its
    // string from exactly two bytes.
    g_autoptr(GBytes) message = g_bytes_new_static("hi", 2);
    fl_binary_messenger_send_on_channel(
        app_, "echo", message, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            g_autoptr(GBytes) reply = fl_binary_messenger_send_on_channel_finish(FL_BINARY_MESSENGER(source), result,
                                                                                 nullptr);
            static_cast<Log*>(data)->events.push_back(
                "reply " + std::string(static_cast<const char*>(g_bytes_get_data(reply, nullptr)), 2));
        },
        &log);
    EXPECT_TRUE(log.events.empty()) << "delivered inside the sender's call";
    ASSERT_TRUE(pumpUntil([&] { return log.events.size() == 3; }));
    // Had the reply been delivered inside send_response, "reply hi" would stand before
    // "responded".
    EXPECT_EQ(log.events, (std::vector<std::string>{"handler", "responded", "reply hi"}));
}

TEST_F(Channels, UnknownChannelOrMethodIsAMissingPlugin) {
    engine::MethodChannel nobody("nobody", app_);
    EXPECT_THROW(runUntilComplete(nobody.invokeMethod("anything")), engine::MissingPluginException);

    g_autoptr(FlMethodChannel) plugin = newPluginChannel("calc");
    fl_method_channel_set_method_call_handler(plugin, calculator, nullptr, nullptr);
    engine::MethodChannel calc("calc", app_);
    // Method names match exactly.
    EXPECT_THROW(runUntilComplete(calc.invokeMethod("Add", Value::map({{"a", 1}, {"b", 2}}))),
                 engine::MissingPluginException);

    // Bytes that are no method call get an empty reply, not a handler call.
    GBytes* reply = nullptr;
    // The first byte is taken as the type of the method name. 0xff is no known type, so decoding
    // fails before any handler could be chosen.
    g_autoptr(GBytes) garbage = g_bytes_new_static("\xff", 1);
    fl_binary_messenger_send_on_channel(
        app_, "calc", garbage, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            *static_cast<GBytes**>(data) =
                fl_binary_messenger_send_on_channel_finish(FL_BINARY_MESSENGER(source), result, nullptr);
        },
        &reply);
    // The pointer tells arrival apart from content: an empty reply is still a GBytes, so it ends
    // the wait.
    ASSERT_TRUE(pumpUntil([&] { return reply != nullptr; }));
    // Zero bytes is the form that the application side reads as not implemented, hence the same
    // outcome as for an unknown method.
    EXPECT_EQ(g_bytes_get_size(reply), 0u);
    g_bytes_unref(reply);
}

TEST_F(Channels, CallsReturnResultsAndPlatformErrors) {
    g_autoptr(FlMethodChannel) plugin = newPluginChannel("calc");
    fl_method_channel_set_method_call_handler(plugin, calculator, nullptr, nullptr);
    engine::MethodChannel calc("calc", app_);

    EXPECT_EQ(runUntilComplete(calc.invokeMethod("add", Value::map({{"a", 2}, {"b", 3}}))).asInt(), 5);
    try {
        runUntilComplete(calc.invokeMethod("fail"));
        // Reached only if the call did not throw; FAIL then leaves the test, so the checks in the
        // handler are never skipped silently.
        FAIL() << "no error";
    } catch (const engine::PlatformException& e) {
        EXPECT_EQ(e.code(), "BAD");
        EXPECT_EQ(e.message(), "went wrong");
        EXPECT_EQ(e.details().lookup("path")->asString(), "/x");
    }
}

TEST_F(Channels, AnswersFromAWorkerThreadArriveOnTheMainLoopInOrder) {
    g_autoptr(FlMethodChannel) plugin = newPluginChannel("work");
    g_autoptr(FlEventChannel) events = fl_event_channel_new(platform_, "work/events", codec_);
    struct State {
        FlEventChannel* events;
        std::thread worker;
        std::vector<std::string> seen;
        // Written and read on the main thread only, like seen; the worker touches just the channel
        // and the call.
        bool answered = false;
    } state{events, {}, {}};
    fl_method_channel_set_method_call_handler(
        plugin,
        [](FlMethodChannel*, FlMethodCall* call, gpointer data) {
            auto* state = static_cast<State*>(data);
            // The handler returns before the worker is done, so the worker needs a reference of
            // its own, which it drops after the last use.
            g_object_ref(call);
            state->worker = std::thread([state, call] {
                g_autoptr(FlValue) before = fl_value_new_string("before");
                g_autoptr(FlValue) after = fl_value_new_string("after");
                g_autoptr(FlValue) result = fl_value_new_string("done");
                // An event, an answer and another event, sent on two different channels. The test
                // expects one common order, not just order within each channel.
                fl_event_channel_send(state->events, before, nullptr, nullptr);
                fl_method_call_respond_success(call, result, nullptr);
                fl_event_channel_send(state->events, after, nullptr, nullptr);
                g_object_unref(call);
            });
        },
        &state, nullptr);

    const auto mainThread = std::this_thread::get_id();
    fl_binary_messenger_set_message_handler_on_channel(
        app_, "work/events",
        [](FlBinaryMessenger* messenger, const gchar*, GBytes* message, FlBinaryMessengerResponseHandle* handle,
           gpointer data) {
            auto* state = static_cast<State*>(data);
            g_autoptr(FlMethodCodec) codec = FL_METHOD_CODEC(fl_standard_method_codec_new());
            // Events travel in the same envelope as method replies, so the method codec can unpack
            // them.
            g_autoptr(FlMethodResponse) event = fl_method_codec_decode_response(codec, message, nullptr);
            // The string is borrowed from event, so it is copied into seen before event goes out
            // of scope.
            state->seen.push_back(fl_value_get_string(fl_method_response_get_result(event, nullptr)));
            fl_binary_messenger_send_response(messenger, handle, nullptr, nullptr);
        },
        &state, nullptr);

    struct Call {
        State* state;
        std::thread::id thread;
    } call{&state, {}};
    // The callback form of the call lets the test note which thread the answer arrives on.
    g_autoptr(FlMethodChannel) caller = fl_method_channel_new(app_, "work", codec_);
    fl_method_channel_invoke_method(
        caller, "go", nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* call = static_cast<Call*>(data);
            call->thread = std::this_thread::get_id();
            g_autoptr(FlMethodResponse) response =
                fl_method_channel_invoke_method_finish(FL_METHOD_CHANNEL(source), result, nullptr);
            call->state->seen.push_back(fl_value_get_string(fl_method_response_get_result(response, nullptr)));
            call->state->answered = true;
        },
        &call);

    // The handler assigns worker on the main thread during the pump, so once this holds, the
    // thread can be joined.
    ASSERT_TRUE(pumpUntil([&] { return state.worker.joinable(); }));
    state.worker.join();
    // After the join all three sends have been made, and the main loop has not turned since. An
    // entry in seen by now could only have been written on the worker.
    EXPECT_TRUE(state.seen.empty()) << "delivered on the worker thread";
    ASSERT_TRUE(pumpUntil([&] { return state.seen.size() == 3; }));
    EXPECT_EQ(call.thread, mainThread);
    EXPECT_EQ(state.seen, (std::vector<std::string>{"before", "done", "after"}));
    // The handler points at the local state, and the fixture's destructor pumps the loop after
    // state is gone, so it has to be removed here.
    fl_binary_messenger_set_message_handler_on_channel(app_, "work/events", nullptr, nullptr, nullptr);
}

TEST_F(Channels, EachCallIsAnsweredOnce) {
    g_autoptr(FlMethodChannel) plugin = newPluginChannel("once");
    // Static because the handler must not capture anything if it is to convert to a C callback,
    // and a static can be used without capturing.
    static GError* secondError = nullptr;
    fl_method_channel_set_method_call_handler(
        plugin,
        [](FlMethodChannel*, FlMethodCall* call, gpointer) {
            // Returns without answering or taking a reference, so the call is released unanswered.
            if (g_str_equal(fl_method_call_get_name(call), "drop")) return;  // never answered
            // A NULL result is sent as a null value, which is a success and not a missing plug-in.
            // The caller sees this first answer, and the second attempt must report an error.
            fl_method_call_respond_success(call, nullptr, nullptr);
            EXPECT_FALSE(fl_method_call_respond_success(call, nullptr, &secondError));
        },
        nullptr, nullptr);
    engine::MethodChannel once("once", app_);
    EXPECT_TRUE(runUntilComplete(once.invokeMethod("twice")).isNull());
    EXPECT_TRUE(g_error_matches(secondError, FL_BINARY_MESSENGER_ERROR, FL_BINARY_MESSENGER_ERROR_ALREADY_RESPONDED));
    // secondError outlives the test, and GLib expects an error pointer to be NULL before it is set
    // again.
    g_clear_error(&secondError);
    // A call dropped unanswered does not leave the caller waiting.
    EXPECT_THROW(runUntilComplete(once.invokeMethod("drop")), engine::MissingPluginException);
}

TEST_F(Channels, HandlerDataIsReleasedOnReplaceAndWhenTheMessengerLetsGo) {
    int released = 0;
    auto release = [](gpointer data) { ++*static_cast<int*>(data); };
    FlMethodChannel* plugin = newPluginChannel("kept");
    fl_method_channel_set_method_call_handler(plugin, calculator, &released, release);
    // The same function and data as before still count as a replacement, so the first registration
    // is released exactly once.
    fl_method_channel_set_method_call_handler(plugin, calculator, &released, release);
    EXPECT_EQ(released, 1);

    // The messenger keeps a channel with a handler alive; shutting it down disposes the channel.
    g_object_add_weak_pointer(G_OBJECT(plugin), reinterpret_cast<gpointer*>(&plugin));
    // Gives up the test's only reference. The weak pointer turns plugin into NULL on disposal, so
    // the check below shows that the messenger still holds the channel.
    g_object_unref(plugin);
    ASSERT_NE(plugin, nullptr);
    engine::MethodChannel kept("kept", app_);
    EXPECT_EQ(runUntilComplete(kept.invokeMethod("add", Value::map({{"a", 1}, {"b", 1}}))).asInt(), 2);
    fl_binary_messenger_shutdown(platform_);
    // Checked without pumping in between: the channel has to be gone, and its data released, by
    // the time shutdown returns.
    EXPECT_EQ(plugin, nullptr);
    EXPECT_EQ(released, 2);
    // No arguments are needed here, since the handler is gone and calculator never looks for "a"
    // and "b".
    EXPECT_THROW(runUntilComplete(kept.invokeMethod("add")), engine::MissingPluginException);
}

TEST_F(Channels, AHandlerInANestedLoopLetsLaterMessagesThrough) {
    // A plug-in showing a modal dialog runs a nested main loop inside its handler.
    g_autoptr(FlMethodChannel) plugin = newPluginChannel("modal");
    struct State {
        std::vector<std::string> seen;
        bool nestedSawPing = false;
    } state;
    fl_method_channel_set_method_call_handler(
        plugin,
        [](FlMethodChannel*, FlMethodCall* call, gpointer data) {
            auto* state = static_cast<State*>(data);
            std::string name = fl_method_call_get_name(call);
            state->seen.push_back(name);
            if (name == "dialog") {
                // Waits inside the handler for three entries: "dialog", "ping" and the answer to
                // ping. The time limit ends the nested loop if ping is held back, so the test
                // fails instead of hanging.
                state->nestedSawPing = pumpUntil([&] { return state->seen.size() == 3; }, std::chrono::seconds(3));
            }
            fl_method_call_respond_success(call, nullptr, nullptr);
        },
        &state, nullptr);

    g_autoptr(FlMethodChannel) caller = fl_method_channel_new(app_, "modal", codec_);
    // Both calls are sent before the loop turns, so ping is already waiting when the dialog
    // handler starts its nested loop.
    for (const char* method : {"dialog", "ping"}) {
        fl_method_channel_invoke_method(
            caller, method, nullptr, nullptr,
            [](GObject*, GAsyncResult*, gpointer data) { static_cast<State*>(data)->seen.push_back("answer"); },
            &state);
    }
    ASSERT_TRUE(pumpUntil([&] { return state.seen.size() == 4; }));
    EXPECT_TRUE(state.nestedSawPing);
    // The first "answer" belongs to ping, whose handler finishes inside the nested loop; dialog
    // responds only after that loop has ended.
    EXPECT_EQ(state.seen, (std::vector<std::string>{"dialog", "ping", "answer", "answer"}));
}

TEST(MessengerLifetime, WhatAWorkerLetsGoOfLastIsReleasedOnTheMainThread) {
    // The view goes away while a worker still holds a call: dropping it must not
    // dispose the channel (running its destroy notification) or the application's
    // messenger on the worker.
    FlBinaryMessenger* platform = nullptr;
    FlBinaryMessenger* app = nullptr;
    fl_binary_messenger_new_pair(&platform, &app);
    g_autoptr(FlMethodCodec) codec = FL_METHOD_CODEC(fl_standard_method_codec_new());

    struct State {
        // Guards letGo, the one flag that the main thread sets while the worker is waiting for it.
        std::mutex mutex;
        std::condition_variable cv;
        FlMethodCall* held = nullptr;
        bool answered = false;
        bool letGo = false;
        std::thread::id handlerReleasedOn;
        std::thread::id appMessengerFinalizedOn;
        std::thread worker;
    } state;

    FlMethodChannel* plugin = fl_method_channel_new(platform, "work", codec);
    fl_method_channel_set_method_call_handler(
        plugin,
        [](FlMethodChannel*, FlMethodCall* call, gpointer data) {
            auto* state = static_cast<State*>(data);
            state->held = FL_METHOD_CALL(g_object_ref(call));
            state->worker = std::thread([state] {
                // Answers first and keeps the call afterwards, so the caller can finish while the
                // worker still holds its reference.
                fl_method_call_respond_success(state->held, nullptr, nullptr);
                std::unique_lock lock(state->mutex);
                state->cv.wait(lock, [&] { return state->letGo; });
                // The worker's reference goes here, after the test has shut down and released both
                // messengers. The release must not run the notifications on this thread.
                g_clear_object(&state->held);
            });
        },
        &state, [](gpointer data) { static_cast<State*>(data)->handlerReleasedOn = std::this_thread::get_id(); });
    g_object_unref(plugin);
    // A weak reference with a callback, because the test needs the thread on which the messenger
    // goes away and not just the fact that it did.
    g_object_weak_ref(
        G_OBJECT(app),
        [](gpointer data, GObject*) { static_cast<State*>(data)->appMessengerFinalizedOn = std::this_thread::get_id(); },
        &state);

    FlMethodChannel* caller = fl_method_channel_new(app, "work", codec);
    fl_method_channel_invoke_method(
        caller, "go", nullptr, nullptr,
        [](GObject*, GAsyncResult*, gpointer data) { static_cast<State*>(data)->answered = true; }, &state);
    // The pending call has to complete even though the test no longer holds the channel it was
    // made on.
    g_object_unref(caller);
    ASSERT_TRUE(pumpUntil([&] { return state.answered; }));

    // What the view does when it goes.
    fl_binary_messenger_shutdown(platform);
    g_object_unref(platform);
    g_object_unref(app);
    {
        // Setting the flag under the mutex keeps the worker from checking it, missing the
        // notification and then sleeping for good.
        std::lock_guard lock(state.mutex);
        state.letGo = true;
    }
    state.cv.notify_one();
    // Joining before the loop is pumped makes sure the worker has dropped the call, so a release
    // that was queued for the main thread is waiting by now.
    state.worker.join();
    ASSERT_TRUE(pumpUntil([&] {
        // A default-constructed id belongs to no thread, so it stands for a notification that has
        // not run yet.
        return state.handlerReleasedOn != std::thread::id() && state.appMessengerFinalizedOn != std::thread::id();
    }));
    EXPECT_EQ(state.handlerReleasedOn, std::this_thread::get_id());
    EXPECT_EQ(state.appMessengerFinalizedOn, std::this_thread::get_id());
}

// Adds a plug-in stream named "log" that notes each listen and cancel in calls_, so tests can
// check how often the plug-in side was really asked. Listeners on it must pass a map with "level",
// because the listen handler dereferences that entry without a check.
class EventChannels : public Channels {
protected:
    EventChannels() {
        fl_event_channel_set_stream_handlers(
            plugin_,
            [](FlEventChannel*, FlValue* args, gpointer data) -> FlMethodErrorResponse* {
                auto* self = static_cast<EventChannels*>(data);
                self->calls_.push_back("listen " + std::string(Value::borrow(args).lookup("level")->asString()));
                // Returning an error refuses the listener, while NULL accepts it. The call is
                // noted in calls_ in either case.
                if (self->refuse_) return fl_method_error_response_new("DENIED", "no", nullptr);
                return nullptr;
            },
            [](FlEventChannel*, FlValue*, gpointer data) -> FlMethodErrorResponse* {
                static_cast<EventChannels*>(data)->calls_.push_back("cancel");
                return nullptr;
            },
            this, nullptr);
    }
    ~EventChannels() override { g_object_unref(plugin_); }

    void send(const Value& v) { fl_event_channel_send(plugin_, v.get(), nullptr, nullptr); }

    // Initialized after the Channels base, which has set platform_ and codec_, and before the
    // constructor body above, which needs plugin_.
    FlEventChannel* plugin_ = fl_event_channel_new(platform_, "log", codec_);
    std::vector<std::string> calls_;
    bool refuse_ = false;
};

TEST_F(EventChannels, FirstListenerListensAndLastCancels) {
    engine::EventChannel log("log", app_);
    auto stream = log.receiveBroadcastStream(Value::map({{"level", "info"}}));
    std::vector<std::string> seen;
    auto record = [&](const std::string& who) {
        // who is captured by value, since it is a parameter of record and gone by the time an
        // event arrives; seen outlives the subscriptions' use of it.
        return [&seen, who](const Value& v) { seen.push_back(who + std::to_string(v.asInt())); };
    };
    auto a = stream.listen(record("a"));
    auto b = stream.listen(record("b"));
    // The plug-in must have seen the listen before anything is sent, as events without a listener
    // are dropped. The second listener does not add a call.
    ASSERT_TRUE(pumpUntil([&] { return calls_.size() == 1; }));
    send(1);
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 2; }));
    // One listener remains, so the plug-in must not be told to cancel yet; calls_ below shows a
    // single cancel, after b has gone too.
    a.cancel();
    send(2);
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 3; }));
    b.cancel();
    ASSERT_TRUE(pumpUntil([&] { return calls_.size() == 2; }));
    send(3);  // nobody listens: dropped
    // Nothing should happen, so there is no state to wait for; the loop is drained to give a stray
    // event the chance to show up.
    pumpUntilIdle();
    // Event 1 reaches both listeners, event 2 only b, and event 3 nobody.
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(calls_, (std::vector<std::string>{"listen info", "cancel"}));

    // Listening again starts over on the plug-in's side.
    auto c = stream.listen(record("c"));
    ASSERT_TRUE(pumpUntil([&] { return calls_.size() == 3; }));
    send(4);
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen.back(), "c4");
}

TEST_F(EventChannels, ErrorsAndEndOfStreamReachTheListener) {
    engine::EventChannel log("log", app_);
    std::vector<std::string> seen;
    bool done = false;
    auto sub = log.receiveBroadcastStream(Value::map({{"level", "debug"}}))
                   .listen([&](const Value& v) { seen.push_back(std::string(v.asString())); },
                           [&](std::exception_ptr error) {
                               // Errors arrive as an exception_ptr, and rethrowing is the way to
                               // get at the type and its code.
                               try {
                                   std::rethrow_exception(error);
                               } catch (const engine::PlatformException& e) {
                                   seen.push_back("error " + e.code());
                               }
                           },
                           [&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return calls_.size() == 1; }));
    send("one");
    Value details = Value::map({{"path", nullptr}});
    fl_event_channel_send_error(plugin_, "WRITE_FAILED", "disk full", details.get(), nullptr, nullptr);
    fl_event_channel_send_end_of_stream(plugin_, nullptr, nullptr);
    // The end was sent last, so once done is set the value and the error before it should be in
    // seen, in the order sent.
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "error WRITE_FAILED"}));
    // Cancelling a stream that has already ended must stay on the application side; the pump gives
    // a wrongly sent cancel time to reach calls_.
    sub.cancel();
    pumpUntilIdle();
    EXPECT_EQ(calls_, (std::vector<std::string>{"listen debug"})) << "no cancel after the plug-in ended the stream";
}

TEST_F(EventChannels, RefusedOrUnservedListenFailsTheStream) {
    // Has to be set before listening, since the handler reads it when the listen call arrives.
    refuse_ = true;
    engine::EventChannel log("log", app_);
    std::string failure;
    // Serves both halves of the test and turns the exception type into text: the platform error's
    // code, or "missing" when nobody serves the channel.
    auto onError = [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const engine::PlatformException& e) {
            failure = e.code();
        } catch (const engine::MissingPluginException&) {
            failure = "missing";
        }
    };
    auto sub = log.receiveBroadcastStream(Value::map({{"level", "x"}})).listen([](const Value&) {}, onError);
    ASSERT_TRUE(pumpUntil([&] { return !failure.empty(); }));
    EXPECT_EQ(failure, "DENIED");

    // Without this the next wait would end at once on the old "DENIED".
    failure.clear();
    engine::EventChannel nobody("nobody", app_);
    // No "level" is passed, which is fine because no listen handler exists on this channel to read
    // it.
    auto other = nobody.receiveBroadcastStream().listen([](const Value&) {}, onError);
    ASSERT_TRUE(pumpUntil([&] { return !failure.empty(); }));
    EXPECT_EQ(failure, "missing");
}

}  // namespace
