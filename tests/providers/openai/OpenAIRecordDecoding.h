/*
 * Gives tests two helpers: one decodes JSON into any type with the key and date style the client
 * applies, the other returns a fixture's raw text by name from the openai fixtures folder.
 */
#pragma once

// Reads test JSON the way the ChatGPT client reads response bodies.

#include "net/DecodingStyle.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tallyglass::test {

template <class T>
T decodedAsOpenAI(std::string_view json) {
    const DecodingStyle style{DecodingStyle::Keys::asWritten, DecodingStyle::Dates::flexibleISO8601};
    return style.makeDecoder().decode<T>(json);
}

inline std::string openAIFixture(const std::string& name) {
    // Binary mode keeps the bytes as stored; a missing file throws, so the failing test names the
    // fixture.
    std::ifstream file(std::string(TALLYGLASS_FIXTURES) + "/openai/" + name, std::ios::binary);
    if (!file) throw std::runtime_error("missing fixture " + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace tallyglass::test
