#pragma once

#include "model/Decoder.h"
#include "model/UsageSection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// The current month's invoice (api/dashboard/get-monthly-invoice).
struct CursorInvoice {
    struct Item {
        std::optional<int64_t> cents;  // the charge in US cents
        std::optional<std::string> description;

        static Item decode(const Decoder& d);
    };

    std::optional<std::vector<Item>> items;

    static CursorInvoice decode(const Decoder& d);

    // The total in dollars: 0 for an empty list; none without items, when an item lacks
    // its cents (the sum would be short), or when the cents add up beyond the 64-bit
    // range (no real invoice does; such a figure is not a charge worth showing).
    std::optional<double> totalUSD() const;
    // The "Usage charges" table (zero or one). Rows are numbered by position in the full
    // list, so an item without cents leaves a gap in the numbering.
    std::vector<UsageSection> sections() const;
};

}  // namespace tallyglass
