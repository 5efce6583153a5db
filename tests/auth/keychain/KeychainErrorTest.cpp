#include "auth/KeychainError.h"

#include <gtest/gtest.h>

#include <string>

namespace tallyglass {
namespace {

TEST(KeychainError, DescriptionIsTheTextShownInTheCard) {
    struct Case {
        KeychainError error;
        std::string description;
    };
    const Case cases[] = {
        {KeychainError::denied(2002, "The name org.freedesktop.secrets was not provided"),
         "The system keyring refused access to the stored token (2002: The name "
         "org.freedesktop.secrets was not provided)."},
        {KeychainError::denied(9000, ""), "The system keyring refused access to the stored token (9000: unknown)."},
        {KeychainError::notFound(), "No token stored."},
        {KeychainError::unreadable(), "The stored token could not be decoded."},
        {KeychainError::aclMismatch(), "The system keyring is locked \u2014 unlock it, then refresh."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_STREQ(c.error.what(), c.description.c_str());
    }
    EXPECT_EQ(KeychainError::denied(1, "").message(), "unknown");
}

}  // namespace
}  // namespace tallyglass
