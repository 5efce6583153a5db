#pragma once

#include <unistd.h>

namespace tallyglass {

// An open file descriptor, closed on every path out.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Takes a freshly opened descriptor (this one holds none yet).
    void adopt(int fd) { fd_ = fd; }

private:
    int fd_ = -1;
};

}  // namespace tallyglass
