/*
 * Hands `ask` to the worker tasks and, when its facts return on this object's thread, passes them
 * to `answer` and schedules the object's deletion.
 */
#include "tools/BugReportRequest.h"

#include <utility>

namespace tallyglass {

BugReportRequest::BugReportRequest(QObject& owner) : QObject(&owner) {}

BugReportRequest::~BugReportRequest() = default;

void BugReportRequest::start(std::function<Facts()> ask, std::function<void(const Facts&)> answer) {
    tasks_.run([ask = std::move(ask)](std::stop_token) { return ask(); },
               [this, answer = std::move(answer)](Facts facts) {
                   if (answer) answer(facts);
                   // deleteLater waits for the event loop, so the object is not destroyed while
                   // still running inside its own callback.
                   deleteLater();
               });
}

}  // namespace tallyglass
