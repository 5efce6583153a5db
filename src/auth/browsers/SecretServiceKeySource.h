#pragma once

#include "auth/browsers/ChromiumKeySource.h"

namespace tallyglass {

// The desktop keyring as a Chromium-family browser uses it: the item with the browser's
// `application` attribute, stored under the schema "chrome_libsecret_os_crypt_password_v2"
// (older builds: "…_v1"), labelled like "Chromium Safe Storage".
//
// Blocking D-Bus calls: run it off the UI thread. It never unlocks a locked keyring
// (that would pop up a prompt); a locked one is reported instead.
class SecretServiceKeySource : public ChromiumKeySource {
public:
    Lookup password(std::string_view application, std::string_view browserName) override;
};

}  // namespace tallyglass
