#pragma once

// Qt first, for moc (see cmake/Layer.cmake); the activity records are only declared here.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include "app/base/BackgroundTasks.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tallyglass {

enum class ActivityTool;
struct ActivitySummary;
struct ActivitySources;

// One tool's activity for a view: brings the index of the tool's logs up to date and
// reads the view's summary from it, on the worker pool, never on the UI thread. A view
// asks with refresh() when it is shown; asks that come while a scan runs, or sooner
// than `minimumGap` after the last one ended, are folded into it — so the tray costs
// nothing while no view is open and never scans on a timer of its own.
class ActivityFeed : public QObject {
    Q_OBJECT

public:
    struct Setup {
        std::filesystem::path indexFile;                  // empty: ActivityIndex::defaultFile()
        std::function<ActivitySources()> sources;         // empty: from the environment
        std::optional<std::filesystem::path> userPrices;  // empty: PriceTable::defaultUserFile()
        std::chrono::milliseconds minimumGap{30'000};
        std::function<std::int64_t()> now;  // empty: the clock
    };

    explicit ActivityFeed(ActivityTool tool, QObject* parent = nullptr);
    ActivityFeed(ActivityTool tool, Setup setup, QObject* parent = nullptr);
    ~ActivityFeed() override;

    void refresh();

    // The last summary read; null before the first scan ended.
    std::shared_ptr<const ActivitySummary> summary() const { return summary_; }
    // Why the last scan failed ("" when it did not).
    const std::string& problem() const { return problem_; }
    bool isScanning() const { return scanning_; }

signals:
    void summaryChanged();
    // A first scan of a large folder: how far it has got.
    void progress(qint64 bytesDone, qint64 bytesTotal);

private:
    struct Result;
    void deliver(Result result);

    ActivityTool tool_;
    Setup setup_;
    std::shared_ptr<const ActivitySummary> summary_;
    std::string problem_;
    bool scanning_ = false;
    QElapsedTimer sinceLast_;
    BackgroundTasks tasks_{this, std::chrono::milliseconds(0)};
};

}  // namespace tallyglass
