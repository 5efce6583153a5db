/*
 * Paints a service's activity card from lines(), which derives every text row from the summary and
 * the window starts, and lays one ActivityBar child over each day's bar so focus, hover and screen
 * readers reach it. heightForWidth() adds up the same rows and gaps paintEvent() draws, and
 * chartRect() repeats the offset down to the chart, so a change to one of the three needs the
 * others. setSummary() rebuilds the bars and resizeEvent() re-places them, while choose() records
 * which bar the highlight and detail lines show and whether a pointer or the keyboard picked it.
 */
#include "ui/activity/ActivityView.h"

#include "activity/ActivityReport.h"
#include "activity/ActivitySummary.h"
#include "ui/activity/ActivityBar.h"
#include "ui/activity/ActivityText.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tallyglass {

namespace {

constexpr qreal padding = 15;
constexpr qreal radius = 15;
constexpr qreal top = 13;
constexpr qreal bottom = 13;

QColor white(double opacity) { return QColor(255, 255, 255, qRound(opacity * 255)); }
QColor faded(QColor c, double opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// The four stacked kinds, bottom up, and their colours in a palette: the bulk (cache
// reads) quiet, what costs most (output) in the accent.
struct Kind {
    const char* name;
    QColor (*colour)(const ThemeTokens&);
    std::int64_t (*amount)(const TokenCounts&);
};
// The order is the stacking order from the bottom; the legend walks it in reverse.
const Kind kinds[] = {
    {"cache read", [](const ThemeTokens& t) { return faded(t.ink, 0.22); },
     [](const TokenCounts& c) { return c.cacheRead; }},
    {"cache write", [](const ThemeTokens& t) { return faded(t.alt, 0.55); },
     [](const TokenCounts& c) { return c.cacheWrite5m + c.cacheWrite1h; }},
    {"input", [](const ThemeTokens& t) { return t.alt; }, [](const TokenCounts& c) { return c.input; }},
    {"output", [](const ThemeTokens& t) { return t.accent; },
     [](const TokenCounts& c) { return c.output + c.reasoning; }},
};

QFont labelFont() { return Fonts::inter(11); }
QFont headFont() { return Fonts::inter(13, QFont::DemiBold); }
QFont valueFont() { return Fonts::withTabularFigures(Fonts::inter(12, QFont::Medium)); }
QFont bodyFont() { return Fonts::inter(12); }

// Heights are rounded up so every row offset is a whole pixel and the sum in heightForWidth()
// matches the painted offsets.
qreal lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

}  // namespace

// The text rows of the view, top to bottom, as both the height and the painting use them.
struct ActivityView::Lines {
    QString title, source;
    QString todayValue, weekValue;
    QString firstDay, lastDay;
    QStringList windows;
    std::vector<std::pair<QString, QString>> projects, models;
};

ActivityView::ActivityView(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Token activity"));
}

ActivityView::~ActivityView() = default;

void ActivityView::setSummary(std::shared_ptr<const ActivitySummary> summary, const QString& source) {
    summary_ = std::move(summary);
    source_ = source;
    rebuildBars();
    updateGeometry();
    update();
}

void ActivityView::setWindowStarts(std::optional<std::int64_t> session, std::optional<std::int64_t> week) {
    // followStatus() calls this on every status change, so unchanged starts skip the relayout.
    if (session == sessionStart_ && week == weekStart_) return;
    sessionStart_ = session;
    weekStart_ = week;
    updateGeometry();
    update();
}

ActivityView::Lines ActivityView::lines() const {
    Lines l;
    l.title = QStringLiteral("Activity");
    l.source = QStringLiteral("from ") + source_ + QStringLiteral("'s logs");
    if (!summary_) return l;
    const auto& s = *summary_;
    l.todayValue =
        ActivityText::tokensAndCost(s.today.tokens.total(), s.today.cost, s.today.costKnown, s.today.costComplete);
    l.weekValue =
        ActivityText::tokensAndCost(s.week.tokens.total(), s.week.cost, s.week.costKnown, s.week.costComplete);
    if (!s.days.empty()) {
        l.firstDay = ActivityText::dayLabel(s.days.front().day, s.today.day);
        l.lastDay = ActivityText::dayLabel(s.days.back().day, s.today.day);
    }
    // A window with no start, or one for which tokensSince() gives nothing, adds no line.
    const auto since = [&](const char* what, std::optional<std::int64_t> start) {
        if (!start) return;
        if (auto tokens = s.tokensSince(*start))
            l.windows << QString::fromUtf8(what) + QString::fromStdString(shortTokenCount(*tokens)) +
                             QStringLiteral(" tokens");
    };
    since("Since this 5-hour window began: ", sessionStart_);
    since("Since this week's window began: ", weekStart_);
    for (const auto& p : s.topProjects)
        l.projects.emplace_back(ActivityText::projectLabel(p.name), QString::fromStdString(shortTokenCount(p.tokens)));
    for (const auto& m : s.topModels)
        l.models.emplace_back(ActivityText::modelLabel(m.name), QString::fromStdString(shortTokenCount(m.tokens)));
    return l;
}

// The width is ignored because every row is one elided line; only which rows exist changes the
// height.
int ActivityView::heightForWidth(int) const {
    const Lines l = lines();
    qreal h = top + lineHeight(headFont()) + 8;
    h += lineHeight(labelFont()) + lineHeight(valueFont()) + 10;  // today and the week
    h += chartHeight + 4 + lineHeight(labelFont());               // bars and their first / last day
    // Two rows for the detail lines, matching the two body-height steps in paintEvent().
    h += 6 + 2 * lineHeight(bodyFont());                          // the chosen day
    h += 4 + lineHeight(labelFont());                             // the legend
    if (!l.windows.isEmpty()) h += 8 + l.windows.size() * lineHeight(bodyFont());
    const auto list = [&](std::size_t n) {
        if (n > 0) h += 10 + lineHeight(labelFont()) + static_cast<qreal>(n) * (lineHeight(bodyFont()) + 1);
    };
    // Projects and models sit side by side, so the longer list sets the row count.
    list(std::max(l.projects.size(), l.models.size()));
    h += 10 + lineHeight(labelFont()) + bottom;  // the note on cost
    return static_cast<int>(std::ceil(h));
}

QSize ActivityView::sizeHint() const {
    constexpr int columnWidth = 364;
    return {columnWidth, heightForWidth(columnWidth)};
}

QRectF ActivityView::chartRect() const {
    // Must equal the y paintEvent() reaches after the header and the today and week figures.
    const qreal y = top + lineHeight(headFont()) + 8 + lineHeight(labelFont()) + lineHeight(valueFont()) + 10;
    return {padding, y, width() - 2 * padding, static_cast<qreal>(chartHeight)};
}

void ActivityView::rebuildBars() {
    const int count = summary_ ? static_cast<int>(summary_->days.size()) : 0;
    // Bars are recreated only when the number of days changes; otherwise the existing ones are
    // kept and only relabelled.
    if (static_cast<int>(bars_.size()) != count) {
        for (auto* bar : bars_) delete bar;
        bars_.clear();
        for (int i = 0; i < count; ++i) {
            auto* bar = new ActivityBar(i, this);
            // A chosen signal from a bar that holds focus counts as a keyboard choice; from one
            // that does not, as hover.
            connect(bar, &ActivityBar::chosen, this, [this](int index) { choose(index, !bars_[index]->hasFocus()); });
            connect(bar, &ActivityBar::left, this, [this](int) {
                // Leaving clears only a pointer choice, so a bar picked by keyboard stays chosen.
                if (!pointing_) return;
                pointing_ = false;
                chosen_ = -1;
                update();
            });
            connect(bar, &ActivityBar::step, this, [this](int index, int by) {
                // Home and End's ±1000 clamp to the first or last bar.
                const int next = std::clamp(index + by, 0, static_cast<int>(bars_.size()) - 1);
                bars_[next]->setFocus(Qt::OtherFocusReason);
            });
            bar->show();
            bars_.push_back(bar);
        }
        // Tab into the view lands on the newest bar until a keyboard choice moves the proxy in
        // choose().
        if (!bars_.empty()) setFocusProxy(bars_.back());
    }
    for (int i = 0; i < count; ++i) {
        const QString text = ActivityText::barText(*summary_, i);
        bars_[i]->setAccessibleName(text);
        bars_[i]->setToolTip(text);
    }
    placeBars();
}

void ActivityView::placeBars() {
    if (bars_.empty()) return;
    const QRectF chart = chartRect();
    // Each day gets an equal slot: a 364-pixel view leaves a 334-pixel chart, so 30 days take
    // about 11.1 pixels each.
    const qreal slot = chart.width() / static_cast<qreal>(bars_.size());
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        bars_[i]->setGeometry(
            QRectF(chart.left() + slot * static_cast<qreal>(i), chart.top(), slot, chart.height()).toAlignedRect());
    }
}

void ActivityView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBars();
}

void ActivityView::choose(int index, bool byPointer) {
    pointing_ = byPointer;
    chosen_ = index;
    // A keyboard choice becomes the focus proxy, so Tab returns to the bar last chosen.
    if (!byPointer && index >= 0 && index < static_cast<int>(bars_.size())) setFocusProxy(bars_[index]);
    update();
}

QStringList ActivityView::detailLines() const {
    if (!summary_ || summary_->days.empty()) return {};
    // With nothing chosen, the newest day is shown.
    const int index = chosen_ >= 0 ? chosen_ : static_cast<int>(summary_->days.size()) - 1;
    return ActivityText::barLines(*summary_, index);
}

QString ActivityView::detailText() const {
    if (!summary_ || summary_->days.empty()) return {};
    const int index = chosen_ >= 0 ? chosen_ : static_cast<int>(summary_->days.size()) - 1;
    return ActivityText::barText(*summary_, index);
}

void ActivityView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    const Lines l = lines();
    const qreal w = width();

    // The frame, as a quota card's.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, white(0.05));
    QPainterPath edge;
    edge.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.strokePath(edge, QPen(white(0.08), 1));

    const auto text = [&](const QFont& font, const QColor& colour, qreal y, const QString& s,
                          Qt::Alignment align = Qt::AlignLeft, qreal left = padding, qreal right = -1) {
        painter.setFont(font);
        painter.setPen(colour);
        const qreal r = right < 0 ? w - padding : right;
        const QRectF box(left, y, r - left, lineHeight(font));
        painter.drawText(box, align | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(s, Qt::ElideMiddle, box.width()));
    };

    qreal y = top;
    text(headFont(), t.ink, y, l.title);
    // The source starts 70 pixels in, so it keeps clear of the title and elides when long.
    text(labelFont(), faded(t.ink, 0.45), y, l.source, Qt::AlignRight, padding + 70);
    y += lineHeight(headFont()) + 8;

    const qreal half = (w - 2 * padding) / 2;
    text(labelFont(), faded(t.ink, 0.5), y, QStringLiteral("Today"));
    text(labelFont(), faded(t.ink, 0.5), y, QStringLiteral("Last 7 days"), Qt::AlignLeft, padding + half);
    y += lineHeight(labelFont());
    // Today's value stops 6 pixels short of the week column.
    text(valueFont(), t.ink, y, l.todayValue, Qt::AlignLeft, padding, padding + half - 6);
    text(valueFont(), t.ink, y, l.weekValue, Qt::AlignLeft, padding + half);
    y += lineHeight(valueFont()) + 10;

    // The bars: the largest day fills the chart; a day with tokens keeps a sliver.
    const QRectF chart = chartRect();
    painter.fillRect(QRectF(chart.left(), chart.bottom() - 0.5, chart.width(), 1), faded(t.ink, 0.12));
    if (summary_ && !summary_->days.empty()) {
        // Starting at 1 avoids dividing by zero when every day is empty.
        std::int64_t most = 1;
        for (const auto& d : summary_->days) most = std::max(most, d.tokens.total());
        const qreal slot = chart.width() / static_cast<qreal>(summary_->days.size());
        // A bar takes 64% of its slot but never less than 2 pixels: an 11.1-pixel slot gives about
        // 7.1.
        const qreal barWidth = std::max<qreal>(2, slot * 0.64);
        const int shown = chosen_ >= 0 ? chosen_ : static_cast<int>(summary_->days.size()) - 1;
        for (std::size_t i = 0; i < summary_->days.size(); ++i) {
            const auto& d = summary_->days[i];
            const qreal x = chart.left() + slot * static_cast<qreal>(i) + (slot - barWidth) / 2;
            if (static_cast<int>(i) == shown) {
                QPainterPath glow;
                glow.addRoundedRect(QRectF(x - 2, chart.top(), barWidth + 4, chart.height()), 3, 3);
                // The glow is brighter when the bar has keyboard focus.
                painter.fillPath(glow, white(bars_.size() > i && bars_[i]->hasFocus() ? 0.12 : 0.06));
            }
            const std::int64_t total = d.tokens.total();
            // A day without tokens keeps its slot and glow but draws no bar.
            if (total <= 0) continue;
            const qreal full =
                std::max<qreal>(2, chart.height() * static_cast<qreal>(total) / static_cast<qreal>(most));
            QPainterPath bar;
            bar.addRoundedRect(QRectF(x, chart.bottom() - full, barWidth, full), std::min<qreal>(2, barWidth / 2),
                               std::min<qreal>(2, barWidth / 2));
            painter.save();
            // Clipping to the rounded bar gives the stacked rectangles its corners.
            painter.setClipPath(bar);
            qreal base = chart.bottom();
            for (const auto& kind : kinds) {
                // Each kind takes its share of the bar's height: of 1000 tokens, 600 cache read
                // and 400 output in a 40-pixel bar give 24 then 16.
                const qreal h = full * static_cast<qreal>(kind.amount(d.tokens)) / static_cast<qreal>(total);
                painter.fillRect(QRectF(x, base - h, barWidth, h), kind.colour(t));
                base -= h;
            }
            painter.restore();
        }
    }
    y = chart.bottom() + 4;
    text(labelFont(), faded(t.ink, 0.45), y, l.firstDay);
    text(labelFont(), faded(t.ink, 0.45), y, l.lastDay, Qt::AlignRight);
    y += lineHeight(labelFont()) + 6;

    const QStringList detail = detailLines();
    text(bodyFont(), faded(t.ink, 0.9), y, detail.value(0));
    y += lineHeight(bodyFont());
    text(labelFont(), faded(t.ink, 0.55), y, detail.value(1));
    // The second line steps by the body height too, as heightForWidth() counts two body rows.
    y += lineHeight(bodyFont()) + 4;

    // The legend: a swatch and a name per kind, top of the stack first.
    painter.setFont(labelFont());
    qreal x = padding;
    const QFontMetricsF metrics(labelFont());
    // Reversed so the legend reads from the top of the stack: output, input, cache write, cache
    // read.
    for (auto it = std::rbegin(kinds); it != std::rend(kinds); ++it) {
        const qreal lh = lineHeight(labelFont());
        QPainterPath dot;
        dot.addRoundedRect(QRectF(x, y + lh / 2 - 4, 8, 8), 2, 2);
        painter.fillPath(dot, it->colour(t));
        x += 12;
        painter.setPen(faded(t.ink, 0.55));
        const QString name = QString::fromUtf8(it->name);
        painter.drawText(QRectF(x, y, metrics.horizontalAdvance(name) + 1, lh), Qt::AlignLeft | Qt::AlignVCenter, name);
        x += metrics.horizontalAdvance(name) + 12;
    }
    y += lineHeight(labelFont());

    if (!l.windows.isEmpty()) {
        y += 8;
        for (const QString& line : l.windows) {
            text(bodyFont(), faded(t.accentText, 0.95), y, line);
            y += lineHeight(bodyFont());
        }
    }

    const std::size_t rows = std::max(l.projects.size(), l.models.size());
    if (rows > 0) {
        y += 10;
        const qreal gap = 14;
        const qreal column = (w - 2 * padding - gap) / 2;
        text(labelFont(), faded(t.ink, 0.5), y, QStringLiteral("Top projects · 7 days"), Qt::AlignLeft, padding,
             padding + column);
        text(labelFont(), faded(t.ink, 0.5), y, QStringLiteral("Top models · 7 days"), Qt::AlignLeft,
             padding + column + gap);
        y += lineHeight(labelFont());
        const auto row = [&](const std::pair<QString, QString>& item, qreal left, qreal yy) {
            const QFontMetricsF figures(valueFont());
            // The figure's width is reserved so the name elides before it runs into the
            // right-aligned number.
            const qreal numberWidth = figures.horizontalAdvance(item.second) + 2;
            text(valueFont(), faded(t.ink, 0.7), yy, item.second, Qt::AlignRight, left, left + column);
            text(bodyFont(), faded(t.ink, 0.9), yy, item.first, Qt::AlignLeft, left, left + column - numberWidth - 6);
        };
        for (std::size_t i = 0; i < rows; ++i) {
            if (i < l.projects.size()) row(l.projects[i], padding, y);
            if (i < l.models.size()) row(l.models[i], padding + column + gap, y);
            y += lineHeight(bodyFont()) + 1;
        }
    }
    y += 10;
    // The cost note closes the card; heightForWidth() adds the bottom margin below it.
    text(labelFont(), faded(t.ink, 0.4), y, QString::fromUtf8(ActivityText::costNote));
}

}  // namespace tallyglass
