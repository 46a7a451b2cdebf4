// The channel protocol through the registrant and its implementation library:
// answers, error codes and details, log events, ordering and orphan files.
#include "plugins/sonvelle/src/tests/harness.h"

#include <string>
#include <vector>

namespace sonvelle_test {
namespace {

using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

// Builds a fresh map entry by entry, so the argument map that a whole table of cases shares is not
// changed. The last set makes `item` the value for `key`: with(good, "channels", 0) gives the good
// arguments with only the channel count different.
Value with(const Value& map, std::string_view key, const Value& item) {
    Value copy = Value::map();
    for (size_t i = 0; i < map.size(); ++i) copy.set(map.keyAt(i), map.valueAt(i));
    copy.set(Value(key), item);
    return copy;
}

// The counterpart of with() for a key that must be absent, which is a different case from a key
// holding null. Each key is read with asString(), so the map may hold string keys only.
Value without(const Value& map, std::string_view key) {
    Value copy = Value::map();
    for (size_t i = 0; i < map.size(); ++i) {
        if (map.keyAt(i).asString() != key) copy.set(map.keyAt(i), map.valueAt(i));
    }
    return copy;
}

// Each case breaks one call in one way and pins the exact code, message and details of its
// refusal. The refusals are compared with the log lines as well, so a change of wording has to be
// made in the answer, the log and this table together.
TEST_F(PluginHarness, RefusesBadArgumentsInCallOrderWithTheirLogLines) {
    // Listening starts before the first call is sent, because the comparison at the end expects a
    // line for each refusal.
    listenLogs();
    const Value good = captureArgs(path("c.aac"));
    // Details with all three parts null: these refusals come from the arguments alone, with no
    // system error and no file to name.
    const Value none = details(Value(), Value(), Value());
    struct Case {
        std::string method;
        Value args;
        std::string code;
        std::string message;
        Value details;
    };
    const std::string invalid = "INVALID_ARGS";
    // Most rows alter one entry of arguments that are otherwise valid, so the refusal can only
    // come from that entry. 16000.0 is refused for being a double although its value is whole, and
    // 1 << 31 is 2147483648, one more than a signed 32-bit int holds. A null bitRate is refused,
    // while a missing one is accepted by start. 44000 Hz and 7 channels are positive ints, so they
    // pass the argument check and fail on the format, with a code of their own.
    const std::vector<Case> cases = {
        {"start", Value::map(), invalid, "start requires capturePath", none},
        {"start", with(good, "capturePath", ""), invalid, "start requires capturePath", none},
        {"start", with(good, "sampleRate", 16000.0), invalid, "start requires positive int sampleRate and channels",
         none},
        {"start", with(good, "channels", 0), invalid, "start requires positive int sampleRate and channels", none},
        {"start", with(good, "sampleRate", int64_t{1} << 31), invalid,
         "start requires positive int sampleRate and channels", none},
        {"start", with(good, "bitRate", Value()), invalid, "start bitRate must be a positive int", none},
        {"start", with(good, "bitRate", 0), invalid, "start bitRate must be a positive int", none},
        {"start", with(good, "sampleRate", 44000), "UNSUPPORTED_FORMAT", "ADTS has no index for 44000 Hz", none},
        {"start", with(good, "channels", 7), "UNSUPPORTED_FORMAT", "ADTS cannot express 7 channels", none},
        {"append", Value::map(), invalid, "append requires Uint8List", none},
        {"append", Value(), invalid, "append requires Uint8List", none},
        {"append", Value("pcm"), invalid, "append requires Uint8List", none},
        {"resumePath", with(good, "capturePath", 5), invalid, "resumePath requires capturePath", none},
        {"resumePath", with(good, "sampleRate", "16000"), invalid,
         "resumePath requires positive int sampleRate and channels", none},
        {"finalizePath", Value::map({{"capturePath", "/a/b.aac"}}), invalid,
         "finalizePath requires capturePath, outputPath", none},
        {"finalizePath", without(finalizeArgs("/a/b.aac", "/a/b.aac"), "sampleRate"), invalid,
         "finalizePath requires positive int sampleRate and channels", none},
        {"finalizePath", finalizeArgs("/a/b.aac", "/a/c.aac"), invalid,
         "ADTS capture is its own deliverable; outputPath /a/c.aac must equal capturePath",
         details(Value(), Value(), "/a/b.aac")},
        {"finalizeWavOnly", Value::map({{"wavPath", "/a/x.wav"}, {"sampleRate", 16000}}), invalid,
         "finalizeWavOnly requires wavPath, sampleRate, channels", none},
        {"finalizeWavOnly", Value::map({{"wavPath", ""}, {"sampleRate", 16000}, {"channels", 1}}), invalid,
         "finalizeWavOnly requires wavPath, sampleRate, channels", none},
    };
    // Sent without waiting: every refusal keeps its place in the queue.
    std::vector<engine::Future<Value>> answers;
    for (const auto& c : cases) answers.push_back(send(c.method, c.args));
    std::vector<std::string> expectedLogs;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Answers are read in the order of sending, so index i ties each one to its case and to
        // its expected log line.
        ErrorAnswer answer = errorOf(answers[i]);
        EXPECT_EQ(answer.code, cases[i].code) << i;
        EXPECT_EQ(answer.message, cases[i].message) << i;
        EXPECT_EQ(answer.details, cases[i].details) << i << ": " << sonvelle::describeValue(answer.details);
        expectedLogs.push_back("error " + cases[i].method + " failed: " + cases[i].code + " " + cases[i].message);
    }
    // Comparing the whole list also proves that nothing else was logged in between and that the
    // lines kept the order of the calls.
    EXPECT_EQ(logs(), expectedLogs);
    // Nothing was created by any refusal.
    EXPECT_EQ(fileSize(path("c.aac")), -1);
}

// Two kinds of call without a session: those that need none and answer null or a refusal, and
// those that name a file which cannot be used. The second kind must report the system's error
// number and the path.
TEST_F(PluginHarness, AnswersEveryMethodWithoutAnOpenCapture) {
    listenLogs();
    for (const char* method : {"pause", "resume", "cancel", "flush"}) {
        EXPECT_TRUE(call(method).isNull()) << method;
        // The same call with a map it has no use for: these four methods accept arguments and
        // still answer null.
        EXPECT_TRUE(call(method, Value::map({{"any", 1}})).isNull()) << method;
    }
    const Value none = details(Value(), Value(), Value());
    ErrorAnswer stop = callError("stop");
    EXPECT_EQ(stop.code, "NOT_RECORDING");
    EXPECT_EQ(stop.message, "stop with no open recording");
    EXPECT_EQ(stop.details, none);
    // Three bytes are not a whole number of 16-bit samples, yet the answer is NOT_RECORDING: with
    // no session open, that is what gets reported.
    const uint8_t pcm[] = {1, 2, 3};
    // Sent twice to show that both appends get the full answer, although the log below holds a
    // single line for them.
    for (int i = 0; i < 2; ++i) {
        ErrorAnswer append = callError("append", Value::uint8List(pcm));
        EXPECT_EQ(append.code, "NOT_RECORDING");
        EXPECT_EQ(append.message, "append of 3 bytes with no open recording");
        EXPECT_EQ(append.details, none);
    }
    // The repeated stray append is answered but not logged.
    EXPECT_EQ(logs(), (std::vector<std::string>{
                          "error stop failed: NOT_RECORDING stop with no open recording",
                          "error append failed: NOT_RECORDING append of 3 bytes with no open recording",
                      }));

    const std::string missing = path("missing.aac");
    struct Case {
        std::string method;
        Value args;
        std::string code;
        std::string message;
        std::string file;
        int number;
    };
    const std::string noFile = "No such file or directory";
    // A regular file used as a directory in "plain/x.aac", which makes the system report ENOTDIR
    // instead of ENOENT.
    writeFile(path("plain"), {1});
    // The code depends on the method as well as on the error. ENOENT gives CAPTURE_MISSING for the
    // calls that expect an existing file, but WRITE_FAILED for start, which creates it. EISDIR
    // gives FINALIZE_FAILED for the two finalize calls and WRITE_FAILED for resumePath.
    const std::vector<Case> cases = {
        {"finalizePath", finalizeArgs(missing, missing), "CAPTURE_MISSING", "capture not available: " + noFile,
         missing, ENOENT},
        {"resumePath", captureArgs(missing), "CAPTURE_MISSING", "capture not available for resume: " + noFile,
         missing, ENOENT},
        {"finalizeWavOnly", Value::map({{"wavPath", missing}, {"sampleRate", 16000}, {"channels", 1}}),
         "CAPTURE_MISSING", "WAV not available: " + noFile, missing, ENOENT},
        {"start", captureArgs(path("no/such/dir.aac")), "WRITE_FAILED", "Failed to create capture file: " + noFile,
         path("no/such/dir.aac"), ENOENT},
        {"start", captureArgs(path("plain/x.aac")), "WRITE_FAILED", "Failed to create capture file: Not a directory",
         path("plain/x.aac"), ENOTDIR},
        // A directory where the file should be: there, but not usable.
        {"finalizePath", finalizeArgs(dir_, dir_), "FINALIZE_FAILED", "capture not available: Is a directory", dir_,
         EISDIR},
        {"resumePath", captureArgs(dir_), "WRITE_FAILED", "capture not available for resume: Is a directory", dir_,
         EISDIR},
        {"finalizeWavOnly", Value::map({{"wavPath", dir_}, {"sampleRate", 16000}, {"channels", 1}}),
         "FINALIZE_FAILED", "Failed to patch WAV header: Is a directory", dir_, EISDIR},
    };
    for (const auto& c : cases) {
        ErrorAnswer answer = callError(c.method, c.args);
        EXPECT_EQ(answer.code, c.code) << c.method;
        EXPECT_EQ(answer.message, c.message) << c.method;
        // Here the details are filled in: the kind "errno", its number and the path the call was
        // about.
        EXPECT_EQ(answer.details, details("errno", c.number, c.file)) << sonvelle::describeValue(answer.details);
    }
    // Neither finalizePath, resumePath nor finalizeWavOnly may create the file it failed to find.
    EXPECT_EQ(fileSize(missing), -1);
    // A failed start leaves no capture open.
    EXPECT_EQ(callError("append", Value::uint8List(pcm)).code, "NOT_RECORDING");
}

// Follows one capture through its whole life: start, append, pause, an append that is dropped,
// resume, flush, seal, and a second seal. Frame counts are read from the file itself, so the
// plug-in's figures are checked against the bytes on disk.
TEST_F(PluginHarness, RecordsPausesAndSealsACapture) {
    listenLogs();
    const std::string p = path("rec.aac");
    // Without "bitRate" the capture uses 64000.
    EXPECT_TRUE(call("start", without(captureArgs(p), "bitRate")).isNull());
    EXPECT_TRUE(logged("info start capture=" + p + " rate=16000 channels=1 bitRate=64000"));
    // Shared by the appendTone calls so that the tone goes on where the previous call ended.
    int64_t position = 0;
    appendTone(1.0, &position);
    EXPECT_TRUE(call("pause").isNull());
    // The pause drained the encoder: the file ends on whole frames holding everything so far.
    const int64_t paused = fileSize(p);
    // 16000 samples and the encoder's 1024 of delay: 17 frames.
    EXPECT_EQ(adtsFrames(readFile(p)).size(), 17u);
    // 640 bytes are 320 samples, or 20 ms at 16 kHz mono. The number comes back below as
    // droppedAppendBytes.
    const std::vector<uint8_t> dropped(640, 7);
    EXPECT_TRUE(call("append", Value::uint8List(dropped)).isNull());
    // An append during a pause is answered as a success but adds nothing to the file; the bytes
    // are only counted.
    EXPECT_EQ(fileSize(p), paused);
    EXPECT_TRUE(call("resume").isNull());
    appendTone(0.5, &position);
    EXPECT_TRUE(call("flush").isNull());

    // Output path equal after normalisation.
    Value sealed = call("finalizePath", finalizeArgs(p, dir_ + "/./sub/../rec.aac"));
    // The size is asserted, not just expected, because the loop below reads five keys by index. It
    // also pins the order of the keys.
    ASSERT_EQ(sealed.size(), 5u);
    const char* keys[] = {"path", "durationMs", "bytes", "sourceDurationMs", "droppedAppendBytes"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(sealed.keyAt(i).asString(), keys[i]);
    const int64_t frames = static_cast<int64_t>(adtsFrames(readFile(p)).size());
    EXPECT_EQ(sealed.lookup("path")->asString(), p);
    EXPECT_EQ(sealed.lookup("bytes")->asInt(), fileSize(p));
    // One AAC frame holds 1024 samples, and 1024 / 16000 s is 64 ms. Both durations must follow
    // from the frames in the file.
    EXPECT_EQ(sealed.lookup("durationMs")->asInt(), frames * 64);
    EXPECT_EQ(sealed.lookup("sourceDurationMs")->asInt(), frames * 64);
    EXPECT_EQ(sealed.lookup("droppedAppendBytes")->asInt(), 640);
    // 1.5 s of tone plus the encoder's delay and the padding of the pause.
    EXPECT_GE(frames * 64, 1500);
    // With 64 ms a frame, the two bounds leave room for 24 to 27 frames, 1536 to 1728 ms.
    EXPECT_LE(frames * 64, 1500 + 4 * 64);

    const auto& lines = logs();
    auto closed = std::find(lines.begin(), lines.end(),
                            "info closed capture on finalizePath: " + p + " frames=" + std::to_string(frames));
    auto sealStart = std::find(lines.begin(), lines.end(), "info finalizePath start capture=" + p +
                                                               " droppedAppendBytes=640");
    // Both lines must have been found before their positions are compared, since a missing one
    // would be the end iterator and the order would mean nothing.
    ASSERT_NE(closed, lines.end());
    ASSERT_NE(sealStart, lines.end());
    // The session is closed before sealing starts, so the seal reads a file that the encoder has
    // finished writing.
    EXPECT_LT(closed, sealStart);
    EXPECT_TRUE(logged("info finalizePath end capture=" + p + " bytes=" + std::to_string(fileSize(p)) +
                       " durationMs=" + std::to_string(frames * 64) + " skippedBytes=0 droppedAppendBytes=640"));

    // Sealing again changes nothing and no session is closed for it.
    Value again = call("finalizePath", finalizeArgs(p, p));
    EXPECT_EQ(again.lookup("durationMs")->asInt(), frames * 64);
    EXPECT_EQ(again.lookup("bytes")->asInt(), fileSize(p));
    // The dropped bytes belong to the session that the first seal closed; with no session open the
    // count is 0.
    EXPECT_EQ(again.lookup("droppedAppendBytes")->asInt(), 0);
    // The session is closed; a stray append after it is logged again.
    EXPECT_EQ(callError("append", Value::uint8List(dropped)).code, "NOT_RECORDING");
    EXPECT_TRUE(logged("error append failed: NOT_RECORDING append of 640 bytes with no open recording"));
}

// Alternates between two files to show which calls end the open session: stop, resumePath and
// cancel do, while finalizePath does so only when it names the file being recorded.
TEST_F(PluginHarness, ClosesTheSessionOnlyForItsOwnCapture) {
    listenLogs();
    const std::string a = path("a.aac");
    const std::string b = path("b.aac");
    int64_t position = 0;

    // stop seals the open capture under the path it was started with; a second stop has nothing.
    call("start", captureArgs(a));
    appendTone(0.5, &position);
    Value stopped = call("stop");
    EXPECT_EQ(stopped.lookup("path")->asString(), a);
    EXPECT_EQ(stopped.lookup("bytes")->asInt(), fileSize(a));
    EXPECT_EQ(callError("stop").message, "stop with no open recording");

    // finalizePath of another file leaves the recording running.
    call("start", captureArgs(b));
    appendTone(0.5, &position);
    Value other = call("finalizePath", finalizeArgs(a, a));
    // The count of dropped bytes is that of the sealed file's own session, and `a` has none open
    // now.
    EXPECT_EQ(other.lookup("droppedAppendBytes")->asInt(), 0);
    appendTone(0.5, &position);

    // resumePath closes whatever is open first, then reopens its own file.
    EXPECT_TRUE(call("resumePath", captureArgs(a)).isNull());
    // The frame count in the line equals all the frames in `b`, including those appended after `a`
    // was sealed.
    EXPECT_TRUE(logged("info closed capture on resumePath over an open session: " + b + " frames=" +
                       std::to_string(adtsFrames(readFile(b)).size())));
    // Taken after resumePath has reopened the file and before new audio is added, so that the
    // later difference is what this session wrote.
    const size_t before = adtsFrames(readFile(a)).size();
    appendTone(0.5, &position);

    // cancel leaves the file as the close made it, and finalizePath seals it afterwards.
    EXPECT_TRUE(call("cancel").isNull());
    const int64_t cancelled = fileSize(a);
    // The resumed session counts only the frames it added.
    EXPECT_TRUE(logged("info closed capture on cancel: " + a + " frames=" +
                       std::to_string(adtsFrames(readFile(a)).size() - before)));
    Value sealed = call("finalizePath", finalizeArgs(a, a));
    // Equal sizes show that the cancelled file already ended on a whole frame: sealing had nothing
    // to cut off.
    EXPECT_EQ(sealed.lookup("bytes")->asInt(), cancelled);
    // The duration covers the whole file, the frames from before the resume included, unlike the
    // count in the closing line.
    EXPECT_EQ(static_cast<size_t>(sealed.lookup("durationMs")->asInt()), adtsFrames(readFile(a)).size() * 64);
}

TEST_F(PluginHarness, RefusesToSealACaptureWithoutACompleteFrame) {
    const std::string empty = path("empty.aac");
    call("start", captureArgs(empty));
    ErrorAnswer answer = callError("finalizePath", finalizeArgs(empty, empty));
    EXPECT_EQ(answer.code, "VERIFY_FAILED");
    EXPECT_EQ(answer.message, "capture holds no complete AAC frame (0 bytes)");
    // The refusal names the file, but there is no system error behind it, so the kind and the
    // number stay null.
    EXPECT_EQ(answer.details, details(Value(), Value(), empty));

    // Only a torn frame: cut away, then refused; the emptied file stays.
    listenLogs();
    const std::string torn = path("torn.aac");
    // A valid frame start whose announced length is more than the 100 bytes the file gets, so the
    // frame can never be complete. The filler 0x11 cannot be taken for the 0xFF that opens another
    // frame.
    std::vector<uint8_t> bytes = {0xFF, 0xF1, 0x60, 0x40, 0x25, 0x1F, 0xFC};  // frame_length 297
    bytes.resize(100, 0x11);
    writeFile(torn, bytes);
    answer = callError("finalizePath", finalizeArgs(torn, torn));
    EXPECT_EQ(answer.code, "VERIFY_FAILED");
    EXPECT_EQ(answer.message, "capture holds no complete AAC frame (0 bytes)");
    // The torn bytes are removed before the check for a complete frame, which is why the message
    // above says 0 bytes and not 100.
    EXPECT_EQ(fileSize(torn), 0);
    EXPECT_TRUE(logged("warning dropping 100 torn trailing bytes from " + torn));
}

TEST_F(PluginHarness, SendsLogEventsOnlyWhileTheApplicationListens) {
    // Not listening: the line goes to the native log only.
    callError("stop");
    std::vector<std::string> received;
    engine::EventChannel events(sonvelle::kLogChannelName, messenger_);
    // Reads the raw event from the channel. The message carries no level in front, unlike the
    // "error ..." lines that logs() returns.
    auto subscription = events.receiveBroadcastStream().listen(
        [&](const Value& event) { received.push_back(std::string(event.lookup("message")->asString())); });
    callError("stop");
    // The answer to stop and its log event are separate messages, so the loop runs until idle
    // before the event is counted.
    pumpUntilIdle();
    // Exactly one line: the refusal from before the subscription is not delivered late.
    EXPECT_EQ(received, std::vector<std::string>{"stop failed: NOT_RECORDING stop with no open recording"});
    subscription.cancel();
    callError("stop");
    pumpUntilIdle();
    EXPECT_EQ(received.size(), 1u);
}

// Keeps the worker stuck on a full pipe so that the order of the answers can be seen: queued
// calls, refusals among them, wait their turn, while unknown method names do not.
TEST_F(PluginHarness, AnswersPipelinedCallsInOrderBehindABusyWorker) {
    const std::string fifo = path("pipe.aac");
    Blocker blocker(fifo);
    std::vector<std::string> completed;
    auto track = [&](const std::string& name, const engine::Future<Value>& f) {
        // The name and the future are captured by value because the callback runs after track()
        // has returned. Three of the six calls end in an error, and ignoreError() marks those as
        // expected here.
        f.onComplete([&completed, name, f] {
            f.ignoreError();
            completed.push_back(name);
        });
        return f;
    };
    auto started = track("start", send("start", captureArgs(fifo)));
    // Two seconds of audio are more than the pipe holds: the worker blocks writing frames.
    auto appended = track("append", send("append", Value::uint8List(tonePcm(0, 2 * kRate))));
    auto refused = track("bad start", send("start", Value::map()));
    auto paused = track("pause", send("pause"));
    // Differs from "start" only in the capital letter: method names are matched exactly.
    auto unknown = track("Start", send("Start", captureArgs(fifo)));
    auto bogus = track("bogus", send("bogus"));

    // Unknown names are answered at once, ahead of everything still queued.
    ASSERT_TRUE(pumpUntil([&] { return unknown.isDone() && bogus.isDone(); }));
    EXPECT_THROW(unknown.value(), engine::MissingPluginException);
    EXPECT_FALSE(appended.isDone());
    EXPECT_FALSE(refused.isDone());

    // Draining is repeated on each turn of the loop, since the worker can fill the pipe again
    // before its append is through.
    ASSERT_TRUE(pumpUntil([&] {
        blocker.drain();
        return completed.size() == 6;
    }));
    // The two unknown names come first although they were sent last. The bad start, which needs no
    // writing, still waits for the append ahead of it.
    EXPECT_EQ(completed, (std::vector<std::string>{"Start", "bogus", "start", "append", "bad start", "pause"}));
    EXPECT_EQ(errorOf(refused).message, "start requires capturePath");

    // A pipe cannot be synced: flush reports it with the system's number.
    ErrorAnswer flush = callError("flush");
    EXPECT_EQ(flush.code, "WRITE_FAILED");
    EXPECT_EQ(flush.message, "flush failed: Invalid argument");
    EXPECT_EQ(flush.details, details("errno", EINVAL, fifo));
    call("cancel");
}

TEST_F(PluginHarness, MovesExistingAudioAsideInsteadOfReplacingIt) {
    listenLogs();
    const std::string p = path("capture.aac");
    writeFile(p, {1, 2, 3});
    // Takes the first candidate name, so the existing audio has to go to the next one,
    // capture.orphan1.aac.
    writeFile(path("capture.orphan.aac"), {9});
    EXPECT_TRUE(call("start", captureArgs(p)).isNull());
    EXPECT_EQ(readFile(path("capture.orphan1.aac")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(readFile(path("capture.orphan.aac")), (std::vector<uint8_t>{9}));
    // The new capture starts as an empty file at the old path; nothing is written to it before the
    // first append.
    EXPECT_EQ(fileSize(p), 0);
    EXPECT_TRUE(logged("warning preserved orphan audio " + p + " as " + path("capture.orphan1.aac")));

    // An empty file is simply reused.
    const std::string empty = path("empty.aac");
    writeFile(empty, {});
    EXPECT_TRUE(call("start", captureArgs(empty)).isNull());
    EXPECT_EQ(fileSize(path("empty.orphan.aac")), -1);

    // Every candidate taken: the start fails and the audio stays where it is.
    const std::string full = path("full.aac");
    writeFile(full, {5, 5});
    writeFile(path("full.orphan.aac"), {0});
    // Together with full.orphan.aac this fills all 100 names, the plain one and those numbered 1
    // to 99.
    for (int i = 1; i < 100; ++i) writeFile(path("full.orphan" + std::to_string(i) + ".aac"), {0});
    ErrorAnswer answer = callError("start", captureArgs(full));
    EXPECT_EQ(answer.code, "WRITE_FAILED");
    EXPECT_EQ(answer.message, "existing audio at target could not be preserved");
    EXPECT_EQ(answer.details, details(Value(), Value(), full));
    EXPECT_TRUE(logged("error no free orphan slot for " + full));
    // The refusal must come before the target is opened for writing, or the two bytes would be
    // lost.
    EXPECT_EQ(readFile(full), (std::vector<uint8_t>{5, 5}));
}

// The rate 44000, which start refuses for lack of an ADTS index, is accepted here because a WAV
// header stores the rate as a plain number.
TEST_F(PluginHarness, PatchesAWavHeaderWithoutAnAdtsRate) {
    listenLogs();
    const std::string wav = path("take.tmp.wav");
    // 44 bytes for the header and 32001 of data, an odd number on purpose of the size checks. The
    // header area is filled with 0xAB, so each field found later was written by the call.
    std::vector<uint8_t> bytes(32045, 0xAB);
    writeFile(wav, bytes);
    EXPECT_TRUE(call("finalizeWavOnly", Value::map({{"wavPath", wav}, {"sampleRate", 44000}, {"channels", 1}}))
                    .isNull());
    auto patched = readFile(wav);
    ASSERT_EQ(patched.size(), bytes.size());
    // Reads a little-endian 32-bit field. The top byte is made unsigned before the shift, because
    // a value of 0x80 or more would otherwise reach the sign bit of an int.
    auto u32 = [&](size_t at) {
        return patched[at] | (patched[at + 1] << 8) | (patched[at + 2] << 16) | (uint32_t(patched[at + 3]) << 24);
    };
    EXPECT_EQ(std::string(patched.begin(), patched.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes, 32045 - 8 = 32037. The data size at offset 40
    // leaves out the whole header, 32045 - 44 = 32001.
    EXPECT_EQ(u32(4), 32037u);
    EXPECT_EQ(u32(24), 44000u);
    EXPECT_EQ(u32(40), 32001u);
    // Only the 44 header bytes may change; the audio after them stays as it was.
    EXPECT_TRUE(std::equal(patched.begin() + 44, patched.end(), bytes.begin() + 44));
    EXPECT_TRUE(logged("info finalizeWavOnly patched " + wav + " dataBytes=32001"));
}

}  // namespace
}  // namespace sonvelle_test
