#pragma once

#include <stdexcept>
#include <string>

namespace tallyglass::fuzz {

// A broken invariant that no crash would reveal (a snapshot that does not survive its
// own JSON form). Escaping the entry makes libFuzzer keep the input and the regression
// test fail with this text.
class FuzzFinding : public std::logic_error {
public:
    explicit FuzzFinding(const std::string& what) : std::logic_error(what) {}
};

}  // namespace tallyglass::fuzz
