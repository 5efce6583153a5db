#include "SnapshotChecks.h"

#include "FuzzFinding.h"
#include "model/ProviderStatus.h"
#include "model/ServiceText.h"
#include "model/StatusSummary.h"

#include <map>

namespace tallyglass::fuzz {

void exerciseSnapshot(const ProviderSnapshot& produced) {
    // What the app keeps and shows is the bounded snapshot (an adapter's answer is bounded
    // on its way to the model, a stored one as it is read).
    const ProviderSnapshot snapshot = ServiceText::bounded(produced);
    for (const QuotaWindow& window : snapshot.windows) {
        if (window.used) (void)window.format(*window.used);
        if (window.limit) (void)QuotaWindow::compact(*window.limit);
        (void)window.quantityText();
        (void)window.overageText();
    }
    (void)snapshot.mostConstrainedWindow();

    std::map<ProviderID, ProviderStatus> statuses;
    statuses[snapshot.provider].snapshot = snapshot;
    (void)statusText(statuses, snapshot.provider);
    (void)compactSummary(statuses, snapshot.fetchedAt);

    const std::string text = snapshot.toJSONText();
    const std::optional<ProviderSnapshot> back = ProviderSnapshot::fromJSONText(text);
    if (!back) throw FuzzFinding("a snapshot's own JSON form does not read back: " + text);
    if (*back != snapshot) throw FuzzFinding("a snapshot reads back changed from: " + text);
}

}  // namespace tallyglass::fuzz
