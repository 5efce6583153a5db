/*
 * Decodes the monthly invoice's item list and turns it into a dollar total and a numbered table of
 * charges. Both read the same optional item list, and both give nothing when that list is absent.
 */
#include "providers/cursor/CursorInvoice.h"

#include "providers/cursor/CursorText.h"

namespace tallyglass {

CursorInvoice::Item CursorInvoice::Item::decode(const Decoder& d) {
    Item item;
    item.cents = d.optional<int64_t>("cents");
    item.description = d.optional<std::string>("description");
    return item;
}

CursorInvoice CursorInvoice::decode(const Decoder& d) {
    CursorInvoice invoice;
    invoice.items = d.optional<std::vector<Item>>("items");
    return invoice;
}

std::optional<double> CursorInvoice::totalUSD() const {
    if (!items) return std::nullopt;
    int64_t cents = 0;
    for (const Item& item : *items) {
        // One missing amount voids the whole total rather than understating it: items of 500
        // cents, none and 250 cents give no total, not $7.50.
        if (!item.cents) return std::nullopt;
        // Checked: an overflowing signed sum is undefined behaviour, and a wrapped one
        // would show a made-up charge.
        if (__builtin_add_overflow(cents, *item.cents, &cents)) return std::nullopt;
    }
    // Summed in integer cents and divided once, so 1999 + 1 cents gives exactly 20.0 and no
    // rounding error builds up across items.
    return static_cast<double>(cents) / 100.0;
}

std::vector<UsageSection> CursorInvoice::sections() const {
    // Items without cents are skipped here, while totalUSD rejects the whole list for the same
    // gap, so the table can list charges even when no total is shown.
    if (!items) return {};
    std::vector<UsageStat> rows;
    for (std::size_t index = 0; index < items->size(); ++index) {
        const Item& item = (*items)[index];
        if (!item.cents) continue;
        UsageStat stat;
        stat.label = std::to_string(index + 1) + ". " + item.description.value_or("Usage");
        stat.value = CursorText::dollars(static_cast<double>(*item.cents) / 100.0);
        rows.push_back(std::move(stat));
    }
    if (rows.empty()) return {};
    UsageSection section;
    section.title = "Usage charges";
    section.rows = std::move(rows);
    return {section};
}

}  // namespace tallyglass
