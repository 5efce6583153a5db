#pragma once

#include <exception>

namespace tallyglass {

// Thrown when a stop was requested for the work in progress (a refresh that was
// cancelled). It is never a failure: the app model treats it as "no outcome".
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

}  // namespace tallyglass
