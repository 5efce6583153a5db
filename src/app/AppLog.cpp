/*
 * Defines both logging categories at info level and forwards each raw-capture line to
 * rawCaptureLog as critical.
 */
#include "app/AppLog.h"

#include "net/RawCapture.h"

namespace tallyglass {

Q_LOGGING_CATEGORY(appLog, "app.tallyglass.app", QtInfoMsg)
Q_LOGGING_CATEGORY(rawCaptureLog, "app.tallyglass.rawcapture", QtInfoMsg)

void routeRawCaptureLog() {
    RawCapture::setLogSink(
        [](std::string_view line) { qCCritical(rawCaptureLog, "%.*s", int(line.size()), line.data()); });
}

}  // namespace tallyglass
