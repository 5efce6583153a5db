#pragma once

#include "auth/tools/CodexSessionLog.h"
#include "auth/tools/ToolCredential.h"
#include "auth/tools/ToolEnvironment.h"
#include "model/ProviderID.h"

#include <memory>
#include <optional>
#include <vector>

namespace tallyglass {

// Finds the sign-ins the services' own tools keep on this computer:
//   Claude  — Claude Code;
//   ChatGPT — the Codex CLI (and, separately, its session log: codexLog());
//   Cursor  — the Cursor editor;
//   Copilot — the editor plug-ins (apps.json, hosts.json), the GitHub CLI's hosts.yml,
//             the GitHub CLI's keyring item, then GH_TOKEN / GITHUB_TOKEN.
//
// Read only: nothing of a tool's is ever written, locked for writing, renewed or rotated,
// and no request is made. A file is parsed again only when its stamp (device, inode, size,
// time) changed, so a call with nothing changed costs a few stat calls; the GitHub CLI's
// keyring item is asked again when hosts.yml changed or after a few minutes. Safe to call from
// several worker threads; blocking (files, SQLite, the keyring), so never on the UI thread.
class ToolSignIns {
public:
    explicit ToolSignIns(ToolEnvironment environment);
    ~ToolSignIns();
    ToolSignIns(const ToolSignIns&) = delete;
    ToolSignIns& operator=(const ToolSignIns&) = delete;

    // Every sign-in found for the service, in the automatic order, usable or not (an
    // unusable one says why and carries no secret). A tool that is not installed or not
    // signed in gives nothing.
    std::vector<ToolCredential> credentials(ProviderID provider);

    // The Codex CLI's session log (ChatGPT only); none when there is none.
    std::optional<CodexSessionLog::Reading> codexLog();

private:
    // What was read, with the stamps it was read at; one lock per service, so a slow
    // keyring never holds up another service's discovery.
    struct Cache;
    ToolEnvironment environment_;
    std::unique_ptr<Cache> cache_;
};

}  // namespace tallyglass
