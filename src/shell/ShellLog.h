#pragma once

#include <QLoggingCategory>

namespace tallyglass {

// What the tray program does with its window and icon, for diagnosing a desktop's tray:
// QT_LOGGING_RULES="app.tallyglass.shell.debug=true". Silent by default.
Q_DECLARE_LOGGING_CATEGORY(shellLog)

}  // namespace tallyglass
