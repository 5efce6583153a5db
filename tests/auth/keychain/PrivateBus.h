#pragma once

#include "support/TemporaryFolder.h"

#include <sys/types.h>
#include <string>

namespace tallyglass {

// A session bus of its own on which nothing can be activated, so no Secret Service is
// ever on it: what a desktop without a keyring daemon looks like. The daemon is
// stopped when the object goes away.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

private:
    test::TemporaryFolder folder_{"tallyglass-bus"};
    std::string address_;
    pid_t pid_ = 0;
};

}  // namespace tallyglass
