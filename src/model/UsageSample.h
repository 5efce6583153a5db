#pragma once

#include "model/Date.h"

namespace tallyglass {

// One point of a usage trail: a window's used fraction at a snapshot's fetch time. The
// date is also the point's identity.
struct UsageSample {
    Date date;
    double fraction = 0;

    friend bool operator==(const UsageSample&, const UsageSample&) = default;
};

}  // namespace tallyglass
