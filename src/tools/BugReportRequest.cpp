#include "tools/BugReportRequest.h"

#include "app/MainThreadRelay.h"

#include <thread>
#include <utility>

namespace tallyglass {

BugReportRequest::BugReportRequest(QObject& owner)
    : QObject(&owner), relay_(std::make_shared<MainThreadRelay>(this)) {}

BugReportRequest::~BugReportRequest() {
    // First: an answer arriving from now on must not reach this object.
    relay_->close();
}

void BugReportRequest::start(std::function<bool()> ask, std::function<void(bool)> answer) {
    answer_ = std::move(answer);
    // Detached: a Secret Service that never answers must not hold up the program's exit.
    // The thread holds only the relay and its own question, never this object's state.
    std::thread([relay = relay_, ask = std::move(ask), self = this] {
        const bool result = ask();
        relay->post([self, result] { self->finish(result); });
    }).detach();
}

void BugReportRequest::finish(bool result) {
    if (answer_) answer_(result);
    deleteLater();
}

}  // namespace tallyglass
