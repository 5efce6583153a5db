#pragma once

#include <QLoggingCategory>

namespace tallyglass {

// The sign-in helper's diagnostics. The tray program forwards the helper's standard error
// into its own, so these lines show up beside the tray's.
Q_DECLARE_LOGGING_CATEGORY(signInLog)

}  // namespace tallyglass
