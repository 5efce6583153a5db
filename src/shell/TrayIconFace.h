#pragma once

#include "model/ProviderID.h"
#include "model/ProviderStatus.h"
#include "model/WindowTone.h"

#include <QColor>
#include <QString>

#include <map>
#include <optional>

namespace tallyglass {

// What the tray icon shows: the share left of the most pressing window across the
// services, coloured by that window's tone; nothing measured yet gives the neutral face,
// and every service failing (everyServiceFailing) the failing face, a full amber ring
// around "!".
struct TrayIconFace {
    std::optional<int> remainingPercent;  // 0...100; empty: the neutral "—" or the failing face
    WindowTone tone = WindowTone::muted;
    bool failing = false;  // only without a remainingPercent

    // The digits drawn in the ring; "!" for the failing face, empty for the neutral one.
    QString text() const;
    // The ring's colour: fixed colours (not the panel theme's), mid-light so that they read
    // on light and on dark panels alike.
    QColor ringColor() const;

    static TrayIconFace forStatuses(const std::map<ProviderID, ProviderStatus>& statuses);

    friend bool operator==(const TrayIconFace&, const TrayIconFace&) = default;
};

}  // namespace tallyglass
