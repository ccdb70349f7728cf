/*
 * Reads the user database entry of the process's real user id. The home directory and user name
 * fall back to $HOME and $USER when the entry is missing or that field is empty. Each public call
 * reads the database afresh; nothing is cached. fullName parses the GECOS text alone, so it can be
 * used on any text.
 */
#include "platform/process/UserAccount.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace paneprobe::UserAccount {

namespace {

struct Entry {
    std::string name;
    std::string home;
    std::string gecos;
};

std::optional<Entry> entry() {
    // sysconf gives -1 when there is no limit; 16384 bytes is then the starting size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd record{};
    passwd* found = nullptr;
    // ERANGE means the buffer was too small, so its size doubles (for example 16384, 32768 and so
    // on) until it reaches 1 MiB. Any other error, or no entry, leaves found null.
    while (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (!found) {
        return std::nullopt;
    }
    // Null fields become empty strings, which the callers treat like a missing entry.
    return Entry{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : "",
                 found->pw_gecos ? found->pw_gecos : ""};
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::string homeDirectory() {
    auto account = entry();
    return account && !account->home.empty() ? account->home : environment("HOME");
}

std::string userName() {
    auto account = entry();
    return account && !account->name.empty() ? account->name : environment("USER");
}

std::optional<std::string> fullUserName() {
    auto account = entry();
    return account ? fullName(account->gecos) : std::nullopt;
}

std::optional<std::string> fullName(std::string_view gecos) {
    // find gives npos when there is no comma, so the whole field is taken. For example, "Ann
    // Lee,Room 4" gives "Ann Lee", and ",Room 4" gives nothing.
    const std::string_view name = gecos.substr(0, gecos.find(','));
    if (name.empty()) {
        return std::nullopt;
    }
    return std::string(name);
}

} // namespace paneprobe::UserAccount
