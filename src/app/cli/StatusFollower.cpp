#include "app/cli/StatusFollower.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tallyglass {

StatusFollower::StatusFollower(std::filesystem::path settingsFile, Render render, std::ostream& out, QObject* parent)
    : QObject(parent),
      render_(std::move(render)),
      out_(out),
      watch_(std::move(settingsFile), std::chrono::milliseconds(0)) {
    clock_.setSingleShot(true);
    clock_.setTimerType(Qt::PreciseTimer);
    connect(&clock_, &QTimer::timeout, this, &StatusFollower::update);
    connect(&watch_, &FileWatch::changed, this, &StatusFollower::update);
}

void StatusFollower::start() { update(); }

void StatusFollower::update() {
    const Rendered rendered = render_();
    if (rendered.line != printed_) {
        out_ << rendered.line << '\n' << std::flush;
        printed_ = rendered.line;
        if (!out_) emit outputFailed();
    }
    clock_.stop();
    if (rendered.changesIn) {
        // A little past the moment, so the redraw lands on the new text; at most a day
        // ahead, which QTimer's int milliseconds hold.
        const double seconds = std::clamp(*rendered.changesIn + 0.05, 0.0, 86'400.0);
        clock_.start(static_cast<int>(std::ceil(seconds * 1000)));
    }
}

}  // namespace tallyglass
