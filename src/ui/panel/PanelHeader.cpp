#include "ui/panel/PanelHeader.h"

#include "app/AppModel.h"
#include "ui/controls/CircleButton.h"
#include "ui/controls/TextRoll.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <cmath>
#include <string>
#include <vector>

namespace tallyglass {

namespace {

qreal titleLineHeight() { return QFontMetricsF(PanelHeader::titleFont()).height(); }
qreal statusLineHeight() { return QFontMetricsF(PanelHeader::statusFont()).height(); }

// `text` broken into lines at word boundaries (inside a word only when one word is wider
// than `width`), at most `maxLines` of them; the last one ends in an ellipsis when the
// text goes on.
QStringList wrapped(const QString& text, const QFont& font, qreal width, int maxLines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (lines.isEmpty()) lines.append(QString());
    return lines;
}

}  // namespace

QFont PanelHeader::titleFont() {
    QFont font = Fonts::inter(titleSize, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, titleKerning);
    return font;
}

QFont PanelHeader::statusFont() { return Fonts::inter(statusSize, QFont::Medium); }

PanelHeader::PanelHeader(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      palette_(new CircleButton(QStringLiteral("paintpalette"), this)),
      refresh_(new CircleButton(QStringLiteral("arrow.clockwise"), this)),
      status_(new TextRoll(this)) {
    palette_->setAccessibleName(QStringLiteral("Theme"));
    refresh_->setAccessibleName(QStringLiteral("Refresh"));
    connect(palette_, &CircleButton::clicked, this, &PanelHeader::paletteClicked);
    connect(refresh_, &CircleButton::clicked, this, [this] { model_.refresh(model_.selectedTab()); });

    connect(&model_, &AppModel::selectedTabChanged, this, &PanelHeader::refreshStatus);
    // Any service's refresh may be the save that fails (or the one that works again),
    // which the notice follows; an unchanged line does not roll.
    connect(&model_, &AppModel::statusChanged, this, &PanelHeader::refreshStatus);
    refreshStatus();
    resize(sizeHint());
    layoutButtons();
}

QString PanelHeader::statusLine() const { return status_->text(); }

bool PanelHeader::isStatusRolling() const { return status_->isRolling(); }

int PanelHeader::heightFor(int statusLines) {
    const qreal titleBlock = titleLineHeight() + lineSpacing + statusLines * statusLineHeight();
    return topPadding + int(std::ceil(std::max<qreal>(titleBlock, CircleButton::diameter))) + bottomPadding;
}

int PanelHeader::preferredHeight() { return heightFor(1); }

QSize PanelHeader::sizeHint() const { return {400, heightFor(statusLines_)}; }

qreal PanelHeader::statusWidth() {
    return 400 - 2 * sidePadding - 2 * CircleButton::diameter - buttonSpacing - minimumGap;
}

void PanelHeader::refreshStatus() {
    const ProviderID selected = model_.selectedTab();
    // Trouble with the local files outranks one service's status: until it is fixed,
    // figures are not kept, or requests go out without their sign-ins.
    const std::vector<std::string> problems = model_.localStateProblems();
    const QString line = QString::fromStdString(problems.empty() ? model_.statusText(selected) : problems.front());
    status_->setText(line);
    const int lines = int(wrapped(line, statusFont(), statusWidth(), maxStatusLines).size());
    if (lines != statusLines_) {
        statusLines_ = lines;
        updateGeometry();
    }
    QString notice;
    for (const std::string& problem : model_.localStateNotes()) {
        if (!notice.isEmpty()) notice += QLatin1Char('\n');
        notice += QString::fromStdString(problem);
    }
    // Where a corrupt file was kept stays a hover away, as does a line too long to show.
    if (wrapped(line, statusFont(), statusWidth(), maxStatusLines).last().endsWith(QChar(0x2026)) &&
        !notice.contains(line)) {
        notice = notice.isEmpty() ? line : line + QLatin1Char('\n') + notice;
    }
    setToolTip(notice);
    const auto found = model_.statuses().find(selected);
    refresh_->setSpinning(found != model_.statuses().end() && found->second.isLoading);
}

void PanelHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void PanelHeader::layoutButtons() {
    const int right = width() - sidePadding;
    refresh_->move(right - CircleButton::diameter, topPadding);
    palette_->move(right - 2 * CircleButton::diameter - buttonSpacing, topPadding);
}

void PanelHeader::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QFont titleFont = PanelHeader::titleFont();
    const QFontMetricsF titleMetrics(titleFont);
    const qreal titleWidth = titleMetrics.horizontalAdvance(QString::fromLatin1(title));
    QLinearGradient gradient(sidePadding, 0, sidePadding + titleWidth, 0);
    gradient.setColorAt(0, t.title[0]);
    gradient.setColorAt(0.5, t.title[1]);
    gradient.setColorAt(1, t.title[2]);
    painter.setFont(titleFont);
    painter.setPen(QPen(QBrush(gradient), 1));
    painter.drawText(QPointF(sidePadding, topPadding + titleMetrics.ascent()), QString::fromLatin1(title));

    // The status line ends before the buttons, keeping the spacer's minimum gap.
    const qreal top = topPadding + titleLineHeight() + lineSpacing;
    const qreal available = palette_->x() - minimumGap - sidePadding;
    const qreal lineHeight = statusLineHeight();
    const QRectF block(sidePadding, top, available, statusLines_ * lineHeight);
    const QFont font = statusFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(withOpacity(t.ink, 0.48));
    // Rolling texts stay inside their own lines, clear of the title.
    painter.setClipRect(block.adjusted(0, -1, 0, 1));
    for (const TextRoll::Layer& layer : status_->layers()) {
        painter.setOpacity(layer.opacity);
        qreal baseline = block.top() + metrics.ascent() + layer.offset * block.height();
        for (const QString& shown : wrapped(layer.text, font, available, maxStatusLines)) {
            painter.drawText(QPointF(block.left(), baseline), shown);
            baseline += lineHeight;
        }
    }
}

}  // namespace tallyglass
