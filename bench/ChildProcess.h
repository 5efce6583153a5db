#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass::bench {

// A program the bench starts and watches from outside, as a user's session would run it:
// no Qt in between, so what is measured is the program and not a harness's event loop.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Where one of its output streams goes.
    struct Output {
        enum class Kind { discard, pipe, file } kind = Kind::discard;
        std::string file;  // for Kind::file

        static Output discard() { return {}; }
        static Output pipe() { return {Kind::pipe, {}}; }
        static Output toFile(std::string path) { return {Kind::file, std::move(path)}; }
    };

    struct Launch {
        std::string program;
        std::vector<std::string> arguments;
        // Set over the bench's own environment; an empty value removes the variable.
        std::map<std::string, std::string> environment;
        Output out = Output::discard();
        Output err = Output::discard();
    };

    // Starts it; throws std::runtime_error when it cannot be started.
    explicit ChildProcess(const Launch& launch);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills what still runs, so a failed measurement leaves nothing behind.
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // Taken just before the spawn.
    Clock::time_point started() const { return started_; }
    bool running();

    // Reads the piped stream until a line containing `text` arrives: the moment it arrived,
    // or none when the deadline passed or the stream ended first.
    std::optional<Clock::time_point> waitForLine(bool fromStdout, std::string_view text, Clock::duration timeout);
    // Everything read from the piped streams so far (for failure messages).
    const std::string& received(bool fromStdout) const { return fromStdout ? outText_ : errText_; }
    // Keeps reading the piped streams for `duration`, so that the program never blocks on a
    // full pipe while it is being measured.
    void drainFor(Clock::duration duration);

    // Waits for its end (sending SIGTERM first when `terminate`), SIGKILL after `timeout`.
    // The exit status as waitpid reports it; the resource usage of its whole life.
    struct Ending {
        int status = 0;
        bool killed = false;
        rusage usage{};
        Clock::time_point at;
    };
    Ending finish(bool terminate, Clock::duration timeout);

private:
    bool readSome(int timeoutMs);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string outText_;
    std::string errText_;
    Clock::time_point started_;
    std::optional<Ending> ending_;
};

}  // namespace tallyglass::bench
