#pragma once

#include "app/cli/CommandLine.h"
#include "app/signin/GitHubToken.h"
#include "providers/ProviderTable.h"

#include <chrono>
#include <memory>
#include <optional>

namespace tallyglass {

class CookieStore;

// The command line's composition root: the parts one run works with — the cookie store,
// the HTTP session and the adapters that send through it, the keyring calls — each made
// once and only when a mode first asks (a --status run loads no cookies and opens no
// connection), from the seams where a test set them and as the real thing otherwise.
// The modes get them from here by reference. Lives for the whole run.
class CommandLineRoot {
public:
    explicit CommandLineRoot(const CommandLineSeams& seams);
    ~CommandLineRoot();

    CommandLineRoot(const CommandLineRoot&) = delete;
    CommandLineRoot& operator=(const CommandLineRoot&) = delete;

    // The seams' store, else the user's cookies.txt, loaded now.
    CookieStore& cookies();
    // The adapters, all sending through one HTTP session, each told by cookies() when its
    // service's session is cleared or replaced. The session ends every request by the
    // run's deadline, counted from this first call.
    const ProviderTable& providers();

    // A one-shot refresh runs from scripts and status bars, which wait for it: it ends
    // within this, whatever the servers do (a request that never answers, a body that
    // trickles, a Retry-After of minutes).
    static constexpr std::chrono::seconds refreshDeadline{30};
    // The GitHub token's keyring calls.
    static GitHubToken::Keyring keyring();

private:
    const CommandLineSeams& seams_;
    std::unique_ptr<CookieStore> ownCookies_;
    std::optional<ProviderTable> providers_;
};

}  // namespace tallyglass
