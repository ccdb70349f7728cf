#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

// The account this process runs as (its real user id), from the user
// database: the stand-ins for the home directory, user name and full user
// name of the platform.
namespace UserAccount {

// The account's home folder; $HOME when the account has no entry.
std::string homeDirectory();
// The account (short) name; $USER when the account has no entry.
std::string userName();
// The full name from the GECOS field; absent when it is empty.
std::optional<std::string> fullUserName();

// The full name in a GECOS field: the text before the first comma, absent
// when that is empty.
std::optional<std::string> fullName(std::string_view gecos);

} // namespace UserAccount

} // namespace paneprobe
