#pragma once
// The signed-in user's credential store. On Windows each entry is a generic credential of the
// Credential Manager (target name, user name, blob, persisted for the local machine). Here the
// Secret Service stands in: one item per target carrying the attributes "target" and "user".
// Failures are given as Windows-style error codes, which callers show in their messages.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vellumar::platform {

// No entry under that target.
inline constexpr unsigned long kCredentialNotFound = 1168;
// No credential store answers for this session.
inline constexpr unsigned long kCredentialStoreMissing = 1312;
// The store did not answer in time.
inline constexpr unsigned long kCredentialTimeout = 1460;

// The session bus the store is reached on, none where the store needs no bus (Windows). Here:
// DBUS_SESSION_BUS_ADDRESS when set, else the user's standard bus socket,
// "unix:path=$XDG_RUNTIME_DIR/bus" (or /run/user/<uid>/bus without XDG_RUNTIME_DIR) when that
// socket exists. Programs that start the console as a tool server may pass it only a few
// variables; the store must still be found then.
std::optional<std::string> session_bus_address();

// The store as a reply names it to the teacher: "윈도우 자격 증명 보관소" on Windows, the Secret
// Service key ring here.
std::string_view credential_store_name();

// True when a credential store answers (checked briefly, never waits long).
bool credential_store_available();

// Stores or replaces the entry; the blob is kept byte for byte.
std::expected<void, unsigned long> credential_write(const std::string& target,
                                                    const std::string& user,
                                                    const std::string& blob);

// The blob stored under the target; kCredentialNotFound when there is none.
std::expected<std::string, unsigned long> credential_read(const std::string& target);

// Removes the entry; kCredentialNotFound when there was none.
std::expected<void, unsigned long> credential_delete(const std::string& target);

}  // namespace vellumar::platform
