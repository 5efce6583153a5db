/*
 * Defines the sign-in logging category, which shows info messages and above by default.
 */
#include "signin/SignInLog.h"

namespace tallyglass {

Q_LOGGING_CATEGORY(signInLog, "app.tallyglass.signin", QtInfoMsg)

}  // namespace tallyglass
