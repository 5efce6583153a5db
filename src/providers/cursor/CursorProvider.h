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
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tallyglass {

// Reads Cursor with a web session: the stored one (cookies the sign-in window or an
// import left behind), or the Cursor editor's sign-in sent as the dashboard's session
// cookie. The signed-in user first, then the usage summary, the per-model request counts, the subscription, the
// month's invoice and the spending limit in parallel. Only the user and the summary are
// required; a summary the account does not have (404) still gives a snapshot.
class CursorProvider final : public UsageProviderBox {
public:
    // `session` is the program's HTTP session; `origin` is the Cursor web origin (scheme
    // and host), for which tests pass a loopback server.
    explicit CursorProvider(std::shared_ptr<HTTPSession> session, std::string origin = std::string(origins::cursor));

    // The dashboard's session cookie, which the editor's sign-in is sent as.
    static constexpr std::string_view sessionCookieName = "WorkosCursorSessionToken";

    HTTPClient http;
    // The clock and the time zone that "this month" and calendar months are taken in;
    // no zone id means the user's (TZ, else /etc/localtime). Seams for tests.
    std::function<Date()> now = &Date::now;
    std::optional<std::string> timeZoneID;

    ProviderID id() const override { return ProviderID::cursor; }
    ProviderSnapshot fetchSnapshot(const SignInCredential& credential, std::stop_token stop) const override;

    // The snapshot of one refresh's records. Reads nothing but `fetchedAt` and the
    // calendar of the given zone.
    static ProviderSnapshot snapshot(const CursorMe& me, const std::optional<CursorUsageSummary>& summary,
                                     const std::optional<CursorUsage>& usage, const std::optional<CursorStripe>& stripe,
                                     const std::optional<CursorInvoice>& invoice,
                                     const std::optional<CursorHardLimit>& hardLimit, Date fetchedAt,
                                     const std::optional<std::string>& timeZoneID = std::nullopt);

private:
    RequestAuth requestAuth(const SignInCredential& credential) const;
    // A request to `path` under the origin, with the headers every dashboard call carries.
    Endpoint endpoint(HTTPMethod method, std::string_view path, std::string captureName) const;
    // This month's invoice, the month taken at `at` in the zone.
    Endpoint invoiceEndpoint(Date at) const;

    std::string origin_;
};

}  // namespace tallyglass
