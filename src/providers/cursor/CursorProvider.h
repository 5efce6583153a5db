#pragma once

#include "model/Date.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"
#include "net/Endpoint.h"
#include "net/HTTPClient.h"
#include "providers/UsageProviderBox.h"
#include "providers/cursor/CursorHardLimit.h"
#include "providers/cursor/CursorInvoice.h"
#include "providers/cursor/CursorMe.h"
#include "providers/cursor/CursorStripe.h"
#include "providers/cursor/CursorUsage.h"
#include "providers/cursor/CursorUsageSummary.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tallyglass {

// Reads Cursor with the web session cookies the sign-in window left behind: the signed-in
// user first, then the usage summary, the per-model request counts, the subscription, the
// month's invoice and the spending limit in parallel. Only the user and the summary are
// required; a summary the account does not have (404) still gives a snapshot.
class CursorProvider final : public UsageProviderBox {
public:
    // `origin` is the Cursor web origin (scheme and host); tests pass a loopback server.
    // `cookies`: the session storage its requests read (null: CookieStore::shared()).
    explicit CursorProvider(std::string origin = std::string(origins::cursor), CookieStore* cookies = nullptr);

    HTTPClient http;
    // The clock and the time zone that "this month" and calendar months are taken in;
    // no zone id means the user's (TZ, else /etc/localtime). Seams for tests.
    std::function<Date()> now = &Date::now;
    std::optional<std::string> timeZoneID;

    ProviderID id() const override { return ProviderID::cursor; }
    ProviderSnapshot fetchSnapshot(std::stop_token stop) const override;

    // The snapshot of one refresh's records. Reads nothing but `fetchedAt` and the
    // calendar of the given zone.
    static ProviderSnapshot snapshot(const CursorMe& me,
                                     const std::optional<CursorUsageSummary>& summary,
                                     const std::optional<CursorUsage>& usage,
                                     const std::optional<CursorStripe>& stripe,
                                     const std::optional<CursorInvoice>& invoice,
                                     const std::optional<CursorHardLimit>& hardLimit,
                                     Date fetchedAt,
                                     const std::optional<std::string>& timeZoneID = std::nullopt);

private:
    // A request to `path` under the origin, with the headers every dashboard call carries.
    Endpoint endpoint(HTTPMethod method, std::string_view path, std::string captureName) const;
    // This month's invoice, the month taken at `at` in the zone.
    Endpoint invoiceEndpoint(Date at) const;

    std::string origin_;
};

}  // namespace tallyglass
