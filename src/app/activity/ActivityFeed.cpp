#include "app/activity/ActivityFeed.h"

#include "activity/ActivityScanner.h"
#include "activity/ActivitySummary.h"
#include "activity/PriceTable.h"

#include <ctime>

namespace tallyglass {

struct ActivityFeed::Result {
    std::shared_ptr<const ActivitySummary> summary;
    std::string problem;
};

ActivityFeed::ActivityFeed(ActivityTool tool, QObject* parent) : ActivityFeed(tool, Setup{}, parent) {}

ActivityFeed::ActivityFeed(ActivityTool tool, Setup setup, QObject* parent)
    : QObject(parent), tool_(tool), setup_(std::move(setup)) {}

ActivityFeed::~ActivityFeed() = default;

void ActivityFeed::refresh() {
    if (scanning_) return;
    if (summary_ && sinceLast_.isValid() && sinceLast_.elapsed() < setup_.minimumGap.count()) return;
    scanning_ = true;
    const Setup setup = setup_;
    const ActivityTool tool = tool_;
    // The progress goes back through the tasks' relay, which drops it once this is gone.
    const auto post = tasks_.poster();
    QPointer<ActivityFeed> self(this);
    tasks_.run(
        [setup, tool, post, self](std::stop_token stop) {
            Result result;
            try {
                const auto file = setup.indexFile.empty() ? ActivityIndex::defaultFile() : setup.indexFile;
                const auto sources = setup.sources ? setup.sources() : ActivitySources::fromEnvironment();
                refreshActivityIndex(file, sources, stop, [post, self](const ActivityScanner::Progress& p) {
                    post([self, p] {
                        if (self) emit self->progress(p.bytesDone, p.bytesTotal);
                    });
                });
                ActivityIndex index(file);
                const PriceTable prices =
                    PriceTable::load(setup.userPrices ? setup.userPrices : PriceTable::defaultUserFile());
                const std::int64_t now = setup.now ? setup.now() : static_cast<std::int64_t>(std::time(nullptr));
                result.summary =
                    std::make_shared<const ActivitySummary>(ActivitySummary::build(index, prices, tool, now));
            } catch (const std::exception& error) {
                result.problem = error.what();
            }
            return result;
        },
        [this](Result result) { deliver(std::move(result)); });
}

void ActivityFeed::deliver(Result result) {
    scanning_ = false;
    sinceLast_.start();
    problem_ = std::move(result.problem);
    if (result.summary) summary_ = std::move(result.summary);
    emit summaryChanged();
}

}  // namespace tallyglass
