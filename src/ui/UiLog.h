#pragma once

#include <QLoggingCategory>

namespace tallyglass {

// The panel's diagnostics (an embedded font that would not load, …).
Q_DECLARE_LOGGING_CATEGORY(uiLog)

}  // namespace tallyglass
