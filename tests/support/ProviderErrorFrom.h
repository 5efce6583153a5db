#pragma once

#include "model/ProviderError.h"

#include <gtest/gtest.h>

namespace tallyglass::test {

// The ProviderError that `body` throws; a test failure (and an HTTP -1 error) when it
// throws none.
template <class Body>
ProviderError providerErrorFrom(Body&& body) {
    try {
        body();
    } catch (const ProviderError& error) {
        return error;
    }
    ADD_FAILURE() << "no ProviderError was thrown";
    return ProviderError::httpError(-1);
}

}  // namespace tallyglass::test
