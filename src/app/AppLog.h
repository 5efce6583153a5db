#pragma once

#include <QLoggingCategory>

namespace tallyglass {

// The app core's diagnostics (the sign-in helper it could not start, …).
Q_DECLARE_LOGGING_CATEGORY(appLog)
// Response bodies the program could not use, and where they were saved.
Q_DECLARE_LOGGING_CATEGORY(rawCaptureLog)

// Sends the raw-capture writer's lines (it sits below Qt) to rawCaptureLog, at critical
// level: a service whose answers stop making sense is an error, not a notice. The program
// calls this once, at start.
void routeRawCaptureLog();

}  // namespace tallyglass
