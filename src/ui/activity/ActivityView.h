#pragma once

// Qt first, for moc (see cmake/Layer.cmake); the summary is only declared here.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tallyglass {

class ActivityBar;
struct ActivitySummary;
struct ThemeTokens;

// Where a service's allowance went, from its tool's own logs: today's and the last 7
// days' tokens with their estimated cost, a bar per day of the last 30 (stacked by kind:
// cache read, cache write, input, output), the chosen day's figures, the tokens since the
// current quota windows began, and the week's top projects and models. Painted in the
// theme's tokens like the quota card's sparkline; every bar is reachable by keyboard and
// has an accessible text.
class ActivityView : public QWidget {
    Q_OBJECT

public:
    explicit ActivityView(QWidget* parent = nullptr);
    ~ActivityView() override;

    // `source` names the logs ("Claude Code", "the Codex CLI").
    void setSummary(std::shared_ptr<const ActivitySummary> summary, const QString& source);
    // The starts of the current 5-hour and weekly windows (epoch seconds), when known.
    void setWindowStarts(std::optional<std::int64_t> session, std::optional<std::int64_t> week);

    const ActivitySummary* summary() const { return summary_.get(); }
    int chosenBar() const { return chosen_; }
    // The bar widgets, oldest day first.
    const std::vector<ActivityBar*>& bars() const { return bars_; }
    // The lines under the chart: the chosen day's figures.
    QStringList detailLines() const;
    QString detailText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int chartHeight = 64;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Lines;
    Lines lines() const;
    void rebuildBars();
    void placeBars();
    void choose(int index, bool byPointer);
    QRectF chartRect() const;

    std::shared_ptr<const ActivitySummary> summary_;
    QString source_;
    std::optional<std::int64_t> sessionStart_, weekStart_;
    std::vector<ActivityBar*> bars_;
    int chosen_ = -1;  // the bar shown in the detail line (-1: today)
    bool pointing_ = false;
};

}  // namespace tallyglass
