#pragma once

#include <curl/curl.h>

#include <exception>
#include <string>

namespace tallyglass {

// A request that did not complete: libcurl's result code and its description
// ("Could not resolve host: claude.ai"). The HTTP client turns it into
// ProviderError::network after its last attempt.
class TransportError : public std::exception {
public:
    TransportError(CURLcode code, std::string message) : code_(code), message_(std::move(message)) {}

    CURLcode code() const { return code_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    CURLcode code_;
    std::string message_;
};

}  // namespace tallyglass
