#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a bug report says about the machine: the distribution, the kernel and the processor.
namespace tallyglass::SystemDescription {

// PRETTY_NAME of an os-release file's text, with its shell quoting removed; none when the
// file has no such line or an empty value.
std::optional<std::string> prettyName(std::string_view osReleaseText);

// The leading version numbers of a kernel release ("6.1.0" of "6.1.0-18-amd64"); the whole
// release when it does not start with a number.
std::string kernelVersion(std::string_view release);

// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0"; either part may be missing, and with
// neither it is just "Linux".
std::string osVersion(const std::optional<std::string>& prettyName, const std::optional<std::string>& kernelRelease);

// The same for this machine: /etc/os-release (else /usr/lib/os-release) and uname.
std::string osVersion();

// The processor architecture as uname names it ("x86_64", "aarch64"); "?" when unknown.
std::string architecture();

}  // namespace tallyglass::SystemDescription
