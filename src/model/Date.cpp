#include "model/Date.h"

#include <chrono>

namespace tallyglass {

Date Date::now() {
    using namespace std::chrono;
    const auto sinceEpoch = duration<double>(system_clock::now().time_since_epoch());
    return fromTimeIntervalSince1970(sinceEpoch.count());
}

}  // namespace tallyglass
