#pragma once

// A private PulseAudio server for tests: a 440 Hz sine source named "sine"
// behind a socket in a private folder, with its own home and runtime folder,
// so it neither finds nor disturbs a user's server.

#include <string>

namespace testing_support {

class SoundServer {
public:
    // The one most tests share.
    static SoundServer& instance();

    // Starts one (waiting until its socket takes connections).
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Why no server runs, or empty when one does.
    const std::string& unavailable() const { return unavailable_; }
    // For PULSE_SERVER.
    std::string address() const { return "unix:" + socket_; }
    std::string log() const;
    // Ends the server (as a crash of the sound server would end it for its clients).
    void stop();

private:
    bool accepts() const;

    std::string dir_;
    std::string socket_;
    int pid_ = 0;
    std::string unavailable_;
};

}  // namespace testing_support
