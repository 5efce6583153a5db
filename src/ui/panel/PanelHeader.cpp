#include "ui/panel/PanelHeader.h"

#include "app/AppModel.h"
#include "ui/controls/CircleButton.h"
#include "ui/controls/TextRoll.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>
#include <string>
#include <vector>

namespace tallyglass {

namespace {

qreal titleLineHeight() { return QFontMetricsF(PanelHeader::titleFont()).height(); }
qreal statusLineHeight() { return QFontMetricsF(PanelHeader::statusFont()).height(); }

// `text` as it fits on one line `width` wide: whole, or cut with an ellipsis.
QString fitted(const QString& text, const QFont& font, qreal width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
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

int PanelHeader::preferredHeight() {
    const qreal titleBlock = titleLineHeight() + lineSpacing + statusLineHeight();
    return topPadding + int(std::ceil(std::max<qreal>(titleBlock, CircleButton::diameter))) + bottomPadding;
}

QSize PanelHeader::sizeHint() const { return {400, preferredHeight()}; }

qreal PanelHeader::statusWidth() const {
    const qreal controls = hasWindowControls() ? 2 * CircleButton::diameter + buttonSpacing + windowControlsGap : 0;
    return 400 - 2 * sidePadding - 2 * CircleButton::diameter - buttonSpacing - minimumGap - controls;
}

bool PanelHeader::hasWindowControls() const { return close_ != nullptr && !close_->isHidden(); }

void PanelHeader::setWindowControls(bool shown) {
    if (shown == hasWindowControls()) return;
    if (close_ == nullptr) {
        minimise_ = new CircleButton(QStringLiteral("minus"), this);
        close_ = new CircleButton(QStringLiteral("xmark"), this);
        minimise_->setAccessibleName(QStringLiteral("Minimise"));
        close_->setAccessibleName(QStringLiteral("Close"));
        connect(minimise_, &CircleButton::clicked, this, [this] { window()->showMinimized(); });
        connect(close_, &CircleButton::clicked, this, &PanelHeader::closeClicked);
    }
    minimise_->setVisible(shown);
    close_->setVisible(shown);
    layoutButtons();
    // The status line has less room (or more) now.
    refreshStatus();
    update();
}

void PanelHeader::mousePressEvent(QMouseEvent* event) {
    // The header is the window's title bar: the compositor moves the window (a Wayland
    // client cannot place itself), and the press reaches nothing else.
    QWindow* handle = window()->windowHandle();
    if (hasWindowControls() && event->button() == Qt::LeftButton && handle != nullptr && handle->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PanelHeader::refreshStatus() {
    const ProviderID selected = model_.selectedTab();
    // Trouble with the local files outranks one service's status: until it is fixed,
    // figures are not kept, or requests go out without their sign-ins.
    const std::vector<std::string> problems = model_.localStateProblems();
    const QString line = QString::fromStdString(problems.empty() ? model_.statusText(selected) : problems.front());
    status_->setText(line);
    QString notice;
    for (const std::string& problem : model_.localStateNotes()) {
        if (!notice.isEmpty()) notice += QLatin1Char('\n');
        notice += QString::fromStdString(problem);
    }
    // Where a corrupt file was kept stays a hover away, as does a line too long to show.
    if (fitted(line, statusFont(), statusWidth()) != line && !notice.contains(line)) {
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
    int right = width() - sidePadding;
    if (hasWindowControls()) {
        close_->move(right - CircleButton::diameter, topPadding);
        minimise_->move(right - 2 * CircleButton::diameter - buttonSpacing, topPadding);
        right -= 2 * CircleButton::diameter + buttonSpacing + windowControlsGap;
    }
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
    const QRectF block(sidePadding, top, available, lineHeight);
    const QFont font = statusFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(withOpacity(t.ink, 0.48));
    // Rolling texts stay inside their own line, clear of the title.
    painter.setClipRect(block.adjusted(0, -1, 0, 1));
    for (const TextRoll::Layer& layer : status_->layers()) {
        painter.setOpacity(layer.opacity);
        const qreal baseline = block.top() + metrics.ascent() + layer.offset * block.height();
        painter.drawText(QPointF(block.left(), baseline), fitted(layer.text, font, available));
    }
}

}  // namespace tallyglass
