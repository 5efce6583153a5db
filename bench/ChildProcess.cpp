/*
 * Starts a program with posix_spawn, with stdin from /dev/null, stdout and stderr each discarded,
 * written to a file or piped back, and the bench's own environment with changes applied. readSome
 * is the one reader: it polls the open pipes, appends to outText_ and errText_, and closes a pipe
 * at its end; waitForLine, drainFor and finish all drive it. running reaps the child without
 * blocking and records its status, resource usage and end time in ending_, after which the child
 * is never signalled again. The destructor kills and reaps a child not yet reaped.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

// The bench's environment, which is the base for the child's.
extern char** environ;

namespace tallyglass::bench {
namespace {

// An empty value removes the variable, so none can be set to empty here; entries without '=' are
// dropped, and the result is sorted by name.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        merged[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
    }
    for (const auto& [name, value] : changes) {
        if (value.empty()) {
            merged.erase(name);
        } else {
            merged[name] = value;
        }
    }
    std::vector<std::string> list;
    for (const auto& [name, value] : merged) list.push_back(name + "=" + value);
    return list;
}

// Pointers into the strings' own buffers, null-terminated as exec expects; `texts` must outlive
// the list and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Sets up where stream `target` goes; returns the bench's reading end of a pipe, or -1.
// The writing end is added to `writeEnds`, for the bench to close once the child has it.
int route(posix_spawn_file_actions_t& actions, const ChildProcess::Output& output, int target,
          std::vector<int>& writeEnds) {
    using Kind = ChildProcess::Output::Kind;
    switch (output.kind) {
        case Kind::discard: posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0); return -1;
        case Kind::file:
            // A file output is created or truncated; when new, it is readable and writable only by
            // the owner.
            posix_spawn_file_actions_addopen(&actions, target, output.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            return -1;
        case Kind::pipe: {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
            // dup2 clears close-on-exec on the copy; the originals close at exec.
            posix_spawn_file_actions_adddup2(&actions, ends[1], target);
            writeEnds.push_back(ends[1]);
            return ends[0];
        }
    }
    return -1;
}

}  // namespace

ChildProcess::ChildProcess(const Launch& launch) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<int> writeEnds;
    const auto closeWriteEnds = [&writeEnds] {
        for (const int fd : writeEnds) ::close(fd);
    };
    // If routing stderr fails, the stdout pipe made just before is closed as well.
    try {
        outFd_ = route(actions, launch.out, 1, writeEnds);
        errFd_ = route(actions, launch.err, 2, writeEnds);
    } catch (...) {
        posix_spawn_file_actions_destroy(&actions);
        closeWriteEnds();
        if (outFd_ >= 0) ::close(outFd_);
        throw;
    }

    // argv[0] is the program path.
    std::vector<std::string> arguments{launch.program};
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> environment = environmentWith(launch.environment);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    // Taken just before the spawn, so times since start include the spawn itself.
    started_ = Clock::now();
    const int failed = ::posix_spawn(&pid_, launch.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The writing ends belong to the child now: without closing the bench's copies the
    // reading ends would never see the stream end.
    closeWriteEnds();
    // posix_spawn returns the error number itself; pid_ is reset so the destructor sends no
    // signal.
    if (failed != 0) {
        pid_ = -1;
        for (const int fd : {outFd_, errFd_}) {
            if (fd >= 0) ::close(fd);
        }
        throw std::runtime_error("cannot start " + launch.program + ": " + std::strerror(failed));
    }
}

ChildProcess::~ChildProcess() {
    // A child still running, or exited but not yet reaped, is killed and waited for so it leaves
    // no zombie.
    if (pid_ > 0 && !ending_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    for (const int fd : {outFd_, errFd_}) {
        if (fd >= 0) ::close(fd);
    }
}

bool ChildProcess::running() {
    if (ending_) return false;
    Ending ending;
    // wait4 with WNOHANG returns the pid only once the child has ended; 0 means it is still
    // running.
    if (::wait4(pid_, &ending.status, WNOHANG, &ending.usage) == pid_) {
        ending.at = Clock::now();
        ending_ = ending;
        return false;
    }
    return true;
}

bool ChildProcess::readSome(int timeoutMs) {
    pollfd fds[2];
    nfds_t count = 0;
    for (const int fd : {outFd_, errFd_}) {
        if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
    }
    // With no pipe open the call still waits out the timeout, so callers' polling loops don't
    // spin.
    if (count == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return false;
    }
    if (::poll(fds, count, timeoutMs) <= 0) return false;
    bool gotSome = false;
    for (nfds_t i = 0; i < count; ++i) {
        // A hang-up counts as readable: the read then returns 0 and the pipe is closed.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const bool isOut = fds[i].fd == outFd_;
        char chunk[4096];
        const ssize_t size = ::read(fds[i].fd, chunk, sizeof chunk);
        // Up to 4,096 bytes per stream per call; an interrupted read keeps the pipe, while end of
        // stream or any other failure closes it.
        if (size > 0) {
            (isOut ? outText_ : errText_).append(chunk, static_cast<std::size_t>(size));
            gotSome = true;
        } else if (size == 0 || errno != EINTR) {
            ::close(fds[i].fd);
            (isOut ? outFd_ : errFd_) = -1;
        }
    }
    return gotSome;
}

// Returns when the text appeared: now if it is already buffered, else the time of the read that
// completed it; nullopt after the timeout or once that stream closes without it.
std::optional<ChildProcess::Clock::time_point> ChildProcess::waitForLine(bool fromStdout, std::string_view text,
                                                                         Clock::duration timeout) {
    const std::string& buffer = fromStdout ? outText_ : errText_;
    if (buffer.find(text) != std::string::npos) return Clock::now();
    const Clock::time_point deadline = Clock::now() + timeout;
    while ((fromStdout ? outFd_ : errFd_) >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        const std::size_t before = buffer.size();
        if (!readSome(static_cast<int>(left))) continue;
        const Clock::time_point arrived = Clock::now();
        // The text may straddle two reads.
        const std::size_t from = before >= text.size() ? before - text.size() : 0;
        // For a 5-byte text and 100 bytes buffered before the read, the search starts at 95, which
        // catches a match split across reads.
        if (buffer.find(text, from) != std::string::npos) return arrived;
    }
    return std::nullopt;
}

// Reads in slices of at most 100 ms until the deadline, keeping the pipes emptied so the child
// doesn't block on a full one.
void ChildProcess::drainFor(Clock::duration duration) {
    const Clock::time_point deadline = Clock::now() + duration;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return;
        readSome(static_cast<int>(std::min<long long>(left, 100)));
    }
}

ChildProcess::Ending ChildProcess::finish(bool terminate, Clock::duration timeout) {
    // SIGTERM goes only to a child still running, and only when asked.
    if (terminate && running()) ::kill(pid_, SIGTERM);
    const Clock::time_point deadline = Clock::now() + timeout;
    while (running()) {
        // Past the deadline the child is killed and reaped with a blocking wait, and the ending is
        // marked killed.
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            Ending ending;
            ::wait4(pid_, &ending.status, 0, &ending.usage);
            ending.at = Clock::now();
            ending.killed = true;
            ending_ = ending;
            break;
        }
        // Reading between checks keeps output flowing while waiting.
        readSome(20);
    }
    // Set by running() or by the kill branch, whichever ended the loop.
    return *ending_;
}

}  // namespace tallyglass::bench
