#include "app/refresh/SystemRefreshClock.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tallyglass {
namespace {

// Both alarms hand their Qt object to deleteLater rather than deleting it: the alarm may
// be destroyed while that object is still delivering the wake-up that destroys it.

class BootTimeAlarm final : public RefreshClock::Alarm {
public:
    BootTimeAlarm(int fd, std::function<void()> wake)
        : fd_(fd), notifier_(new QSocketNotifier(fd, QSocketNotifier::Read)) {
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_,
                         [fd, notifier = notifier_, wake = std::move(wake)] {
                             notifier->setEnabled(false);
                             std::uint64_t expirations = 0;
                             [[maybe_unused]] const auto n = ::read(fd, &expirations, sizeof expirations);
                             // May destroy this alarm (and close fd): touch nothing afterwards.
                             const auto call = wake;
                             call();
                         });
    }

    ~BootTimeAlarm() override {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        ::close(fd_);
    }

private:
    int fd_;
    QSocketNotifier* notifier_;
};

// Only when no timerfd can be made (for example when the process is out of descriptors):
// a plain timer, which does not count a suspend, is better than a loop that never wakes.
class TimerAlarm final : public RefreshClock::Alarm {
public:
    TimerAlarm(double seconds, std::function<void()> wake) : timer_(new QTimer) {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, timer_, [wake = std::move(wake)] {
            const auto call = wake;
            call();
        });
        timer_->start(static_cast<int>(std::llround(seconds * 1000)));
    }

    ~TimerAlarm() override {
        timer_->stop();
        timer_->deleteLater();
    }

private:
    QTimer* timer_;
};

}  // namespace

Date SystemRefreshClock::now() const { return Date::now(); }

std::unique_ptr<RefreshClock::Alarm> SystemRefreshClock::sleep(double seconds, std::function<void()> wake) {
    // A zero expiry would disarm the timer, so "now" is one nanosecond; the cap keeps the
    // millisecond count of the fallback timer within an int.
    seconds = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 86'400.0) : 0.0;
    const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd >= 0) {
        itimerspec spec{};
        const double whole = std::floor(seconds);
        spec.it_value.tv_sec = static_cast<time_t>(whole);
        spec.it_value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
        if (::timerfd_settime(fd, 0, &spec, nullptr) == 0) {
            return std::make_unique<BootTimeAlarm>(fd, std::move(wake));
        }
        ::close(fd);
    }
    return std::make_unique<TimerAlarm>(seconds, std::move(wake));
}

}  // namespace tallyglass
