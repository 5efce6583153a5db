/*
 * Defines the shell log category; debug messages stay off unless logging rules enable them.
 */
#include "shell/ShellLog.h"

namespace tallyglass {

Q_LOGGING_CATEGORY(shellLog, "app.tallyglass.shell", QtInfoMsg)

}  // namespace tallyglass
