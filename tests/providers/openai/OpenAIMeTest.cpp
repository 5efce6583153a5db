/*
 * Tests decoding of the signed-in user record. The first test checks which id, email and object
 * values make isAnonymous true. The second shows that members the program does not read are still
 * type-checked.
 */
#include "providers/openai/OpenAIMe.h"

#include "OpenAIRecordDecoding.h"
#include "model/DecodingError.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

// Only a user with a non-empty id not starting with "ua-", a non-empty email and a non-empty
// object counts as signed in. A missing member, an empty one or a null email each make the user
// anonymous.
TEST(OpenAIMe, AnonymousUsers) {
    const std::vector<std::pair<std::string, bool>> cases{
        {R"({"id": "user-1", "email": "a@b.c", "object": "user"})", false},
        {R"({"id": "ua-1", "email": "a@b.c", "object": "user"})", true},
        {R"({"id": "", "email": "a@b.c", "object": "user"})", true},
        {R"({"email": "a@b.c", "object": "user"})", true},
        {R"({"id": "user-1", "email": "", "object": "user"})", true},
        {R"({"id": "user-1", "email": null, "object": "user"})", true},
        {R"({"id": "user-1", "email": "a@b.c", "object": ""})", true},
        {R"({"id": "user-1", "email": "a@b.c"})", true},
        // Only the prefix marks an anonymous id.
        {R"({"id": "user-ua-1", "email": "a@b.c", "object": "user"})", false},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(test::decodedAsOpenAI<OpenAIMe>(json).isAnonymous(), expected) << json;
    }
}

// An unparseable "created" text decodes to a default LenientDate instead of failing, and a null
// region is accepted. A number where country expects another type still throws.
TEST(OpenAIMe, UnusedFieldsStillMustHaveTheirTypes) {
    const auto me = test::decodedAsOpenAI<OpenAIMe>(R"({"created": "yesterday", "region": null})");
    EXPECT_EQ(me.created, LenientDate{});
    EXPECT_THROW(test::decodedAsOpenAI<OpenAIMe>(R"({"country": 1})"), DecodingError);
}

}  // namespace
}  // namespace tallyglass
