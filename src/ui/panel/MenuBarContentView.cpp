#include "ui/panel/MenuBarContentView.h"

#include "app/AppModel.h"
#include "ui/card/ProviderCard.h"
#include "ui/controls/CircleButton.h"
#include "ui/controls/LinkNotice.h"
#include "ui/controls/PanelScrollArea.h"
#include "ui/controls/PanelScrollHeight.h"
#include "ui/panel/PanelFooter.h"
#include "ui/panel/PanelHeader.h"
#include "ui/panel/ProviderRail.h"
#include "ui/panel/ThemePicker.h"
#include "ui/theme/Atmosphere.h"
#include "ui/theme/ThemeScope.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tallyglass {

namespace {

std::optional<int> primaryScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? std::optional(screen->availableGeometry().height()) : std::nullopt;
}

// The widget and its children over a clear background. Not QWidget::grab(): that paints
// the palette's window colour behind the widget first, and the card is mostly see-through,
// so its picture would fade out over a light grey block.
QPixmap pictureOf(QWidget& widget) {
    const qreal scale = widget.devicePixelRatioF();
    QPixmap picture(widget.size() * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// However small the room, the card's row keeps this much so the card's name row shows.
constexpr int leastContentHeight = 120;

}  // namespace

MenuBarContentView::MenuBarContentView(AppModel& model, bool usesStaticLayout, QWidget* parent)
    : QWidget(parent),
      model_(model),
      usesStaticLayout_(usesStaticLayout),
      // Before any child: they find their palette through the scope from the start.
      scope_(ThemeScope::install(this, model.theme())),
      pickerAnimation_(new QVariantAnimation(this)),
      tabAnimation_(new QVariantAnimation(this)) {
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    header_ = new PanelHeader(model_, this);
    connect(header_, &PanelHeader::paletteClicked, this, [this] { setShowThemePicker(!showThemePicker_); });

    // The picker moves in from under the header: its slot clips it while the row opens.
    pickerSlot_ = new QWidget(this);
    picker_ = new ThemePicker(model_, pickerSlot_);
    pickerSlot_->hide();

    rail_ = new ProviderRail(model_, this);

    if (!usesStaticLayout_) {
        scrollArea_ = new PanelScrollArea(this);
        cardHolder_ = new QWidget;
        scrollArea_->setWidget(cardHolder_);
        // setWidget gives the content an opaque background; the atmosphere must show.
        cardHolder_->setAutoFillBackground(false);
        // The card reports a new height to its parent: here, the holder.
        cardHolder_->installEventFilter(this);
    }

    footer_ = new PanelFooter(model_, this);
    new LinkNotice(this);
    connect(footer_, &PanelFooter::reportBugRequested, this, &MenuBarContentView::reportBugRequested);
    connect(footer_, &PanelFooter::quitRequested, this, &MenuBarContentView::quitRequested);

    // The rail's glow reaches into the padding of the row above it.
    rail_->raise();

    pickerAnimation_->setDuration(pickerMilliseconds);
    // A spring damped at 0.85 overshoots by well under a point here; OutCubic has its shape.
    pickerAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(pickerAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPickerReveal(value.toReal()); });
    connect(pickerAnimation_, &QVariantAnimation::finished, this,
            [this] { setPickerReveal(showThemePicker_ ? 1 : 0); });

    connect(&model_, &AppModel::themeChanged, this, [this](AppTheme theme) { scope_->setTheme(theme, isVisible()); });
    // Linear here; each half eases on its own (leavingOpacity, arrivingOpacity).
    tabAnimation_->setDuration(tabMilliseconds);
    tabAnimation_->setEasingCurve(QEasingCurve::Linear);
    tabAnimation_->setStartValue(0.0);
    tabAnimation_->setEndValue(1.0);
    connect(tabAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setTabProgress(value.toReal()); });
    connect(tabAnimation_, &QVariantAnimation::finished, this, [this] { setTabProgress(1); });
    connect(&model_, &AppModel::selectedTabChanged, this, &MenuBarContentView::switchCard);
    // The card follows these itself; its height may change with them.
    connect(&model_, &AppModel::statusChanged, this, &MenuBarContentView::scheduleRelayout);
    connect(&model_, &AppModel::historyChanged, this, &MenuBarContentView::scheduleRelayout);

    rebuildCard();
    relayout();
    resize(sizeHint());
}

MenuBarContentView::~MenuBarContentView() = default;

void MenuBarContentView::setShowThemePicker(bool show) {
    if (show == showThemePicker_) return;
    showThemePicker_ = show;
    header_->paletteButton()->setOn(show);
    pickerAnimation_->stop();
    if (!isVisible()) {
        setPickerReveal(show ? 1 : 0);
        return;
    }
    pickerAnimation_->setStartValue(pickerReveal_);
    pickerAnimation_->setEndValue(show ? 1.0 : 0.0);
    pickerAnimation_->start();
}

qreal MenuBarContentView::leavingOpacity(qreal progress) {
    if (progress >= tabMidpoint) return 0;
    return 1 - QEasingCurve(QEasingCurve::InQuad).valueForProgress(std::clamp<qreal>(progress / tabMidpoint, 0, 1));
}

qreal MenuBarContentView::arrivingOpacity(qreal progress) {
    if (progress <= tabMidpoint) return 0;
    const qreal in = (progress - tabMidpoint) / (1 - tabMidpoint);
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp<qreal>(in, 0, 1));
}

void MenuBarContentView::switchCard() {
    const bool animates = isVisible() && scrollArea_ != nullptr && card_ != nullptr;
    tabAnimation_->stop();
    setTabProgress(1);
    if (animates) {
        leavingCard_ = new QLabel(scrollArea_->viewport());
        leavingCard_->setAttribute(Qt::WA_TransparentForMouseEvents);
        leavingCard_->setPixmap(pictureOf(*card_));
        leavingCard_->setGeometry(QRect(card_->mapTo(scrollArea_->viewport(), QPoint()), card_->size()));
        leavingCard_->setGraphicsEffect(new QGraphicsOpacityEffect(leavingCard_));
        leavingCard_->show();
        tabFromHeight_ = scrollArea_->height();
    }
    rebuildCard();
    // The new card opens at its name row, not at the old card's offset.
    scrollToTop();
    if (!animates) {
        relayout();
        return;
    }
    cardHolder_->setGraphicsEffect(new QGraphicsOpacityEffect(cardHolder_));
    scrollArea_->setIndicatorHeld(true);
    setTabProgress(0);
    tabAnimation_->start();
}

void MenuBarContentView::setTabProgress(qreal progress) {
    tabProgress_ = std::clamp<qreal>(progress, 0, 1);
    if (tabProgress_ >= tabMidpoint && leavingCard_ != nullptr) {
        // Faded out: gone before the row takes its new height (hidden now: the deletion
        // may come after the next paint).
        leavingCard_->hide();
        leavingCard_->deleteLater();
        leavingCard_ = nullptr;
    }
    if (tabProgress_ >= 1) {
        // The effect renders through an offscreen picture on every frame: gone once done.
        if (cardHolder_ != nullptr) cardHolder_->setGraphicsEffect(nullptr);
        if (scrollArea_ != nullptr) scrollArea_->setIndicatorHeld(false);
    } else {
        if (auto* in = cardHolder_ != nullptr ? qobject_cast<QGraphicsOpacityEffect*>(cardHolder_->graphicsEffect())
                                              : nullptr) {
            in->setOpacity(arrivingOpacity(tabProgress_));
        }
        if (auto* out = leavingCard_ != nullptr ? qobject_cast<QGraphicsOpacityEffect*>(leavingCard_->graphicsEffect())
                                                : nullptr) {
            out->setOpacity(leavingOpacity(tabProgress_));
        }
    }
    relayout();
}

void MenuBarContentView::setAvailableHeight(std::optional<int> height) {
    if (height == availableHeight_) return;
    availableHeight_ = height;
    relayout();
}

void MenuBarContentView::scrollToTop() {
    if (scrollArea_ != nullptr) scrollArea_->verticalScrollBar()->setValue(0);
}

void MenuBarContentView::setPickerReveal(qreal reveal) {
    pickerReveal_ = std::clamp<qreal>(reveal, 0, 1);
    picker_->setRevealOpacity(pickerReveal_);
    relayout();
}

int MenuBarContentView::cardHeight() const {
    if (card_ == nullptr) return 0;
    int height = card_->hasHeightForWidth() ? card_->heightForWidth(contentWidth) : -1;
    if (height <= 0) height = card_->sizeHint().height();
    return std::max(height, 0);
}

MenuBarContentView::Rows MenuBarContentView::rows() const {
    Rows r;
    r.header = header_->sizeHint().height();
    r.picker = int(std::lround((ThemePicker::preferredHeight() + pickerBottomPadding) * pickerReveal_));
    r.rail = ProviderRail::rowHeight();
    r.card = cardHeight();
    r.footer = PanelFooter::preferredHeight();
    if (usesStaticLayout_) {
        r.content = r.card + cardBottomPadding + staticExtraPadding;
        return r;
    }
    const std::optional<int> room = availableHeight_ ? availableHeight_ : primaryScreenHeight();
    r.content = PanelScrollHeight::forScreen(room).heightFor(r.card + cardBottomPadding);
    // The old card's row until it has faded out; then the new height, in one step.
    if (tabProgress_ < tabMidpoint) r.content = tabFromHeight_;
    // The limits leave a fixed reserve for the other rows, which the open picker outgrows:
    // the card's row gives way, so the footer never leaves the screen.
    if (room) {
        const int others = r.header + r.picker + r.rail + r.footer;
        r.content = std::min(r.content, std::max(*room - others, leastContentHeight));
    }
    return r;
}

QSize MenuBarContentView::sizeHint() const { return {width, rows().total()}; }

QSize MenuBarContentView::minimumSizeHint() const { return sizeHint(); }

void MenuBarContentView::rebuildCard() {
    if (card_ != nullptr) {
        // Later, not now: the old card may be the one whose action changed the tab.
        card_->hide();
        card_->setParent(nullptr);
        card_->deleteLater();
    }
    QWidget* parent = usesStaticLayout_ ? static_cast<QWidget*>(this) : cardHolder_;
    card_ = new ProviderCard(model_, model_.selectedTab(), parent);
    card_->show();
}

void MenuBarContentView::scheduleRelayout() {
    if (relayoutPending_) return;
    relayoutPending_ = true;
    // Queued, so the card has handled the same change (and knows its new height) first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            relayoutPending_ = false;
            relayout();
        },
        Qt::QueuedConnection);
}

void MenuBarContentView::relayout() {
    const Rows r = rows();
    int y = 0;
    header_->setGeometry(0, y, width, r.header);
    y += r.header;

    const int pickerHeight = ThemePicker::preferredHeight();
    pickerSlot_->setVisible(r.picker > 0);
    pickerSlot_->setGeometry(0, y, width, r.picker);
    // Bottom-aligned in the slot: the row slides down out of the header's edge.
    picker_->setGeometry(contentPadding, r.picker - pickerBottomPadding - pickerHeight, contentWidth, pickerHeight);
    y += r.picker;

    rail_->setGeometry(0, y - ProviderRail::glowRoom, width, ProviderRail::glowRoom + r.rail);
    y += r.rail;

    if (usesStaticLayout_) {
        card_->setGeometry(contentPadding, y, contentWidth, r.card);
    } else {
        cardHolder_->resize(width, r.card + cardBottomPadding);
        card_->setGeometry(contentPadding, 0, contentWidth, r.card);
        scrollArea_->setGeometry(0, y, width, r.content);
    }
    y += r.content;

    footer_->setGeometry(0, y, width, r.footer);
    y += r.footer;

    if (y != laidOutHeight_) {
        const bool shrinks = laidOutHeight_ >= 0 && y < laidOutHeight_;
        laidOutHeight_ = y;
        if (shrinks && isVisible() && !usesStaticLayout_) {
            // The rows are already in their new places (the footer moved up, the atmosphere
            // below it); the window shrinks over that a frame later, never over the footer.
            if (!shrinkPending_) {
                shrinkPending_ = true;
                QTimer::singleShot(shrinkDelayMilliseconds, this, [this] {
                    shrinkPending_ = false;
                    updateGeometry();
                });
            }
        } else {
            updateGeometry();
        }
    }
    update();
}

bool MenuBarContentView::event(QEvent* event) {
    // A child without a layout of ours (the static layout's card) asks for room this way.
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
}

bool MenuBarContentView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cardHolder_ && event->type() == QEvent::LayoutRequest) scheduleRelayout();
    return QWidget::eventFilter(watched, event);
}

bool MenuBarContentView::focusNextPrevChild(bool next) {
    if (!QWidget::focusNextPrevChild(next)) return false;
    // Tab from the header, rail or footer moves into the card without the scroll area
    // taking part (it only follows moves among its own children), so a control of the
    // card scrolled out of sight would take the focus unseen.
    QWidget* focused = focusWidget();
    if (scrollArea_ != nullptr && focused != nullptr && cardHolder_->isAncestorOf(focused)) {
        scrollArea_->ensureWidgetVisible(focused);
    }
    return true;
}

void MenuBarContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void MenuBarContentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Atmosphere::paint(painter, QRectF(rect()), ThemeScope::tokensFor(this));
}

}  // namespace tallyglass
