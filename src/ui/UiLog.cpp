/*
 * Defines the panel's logging category with info and above enabled by default and debug off.
 */
#include "ui/UiLog.h"

namespace tallyglass {

Q_LOGGING_CATEGORY(uiLog, "app.tallyglass.ui", QtInfoMsg)

}  // namespace tallyglass
