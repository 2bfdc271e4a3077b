#pragma once
// The two Google records kept in the credential vault: the desktop-app OAuth client through
// which the program signs in ("google/client") and the result of a sign-in ("google/token").
// Both are stored as compact JSON and never leave the vault: nothing here logs, prints or
// writes them to a file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vellumar::school {

inline constexpr std::string_view kGoogleClientKey = "google/client";
inline constexpr std::string_view kGoogleTokenKey = "google/token";

inline constexpr std::string_view kTestStandInClientId =
    "000000000000-vellumarteststandin0000000000000.apps.googleusercontent.com";

struct Client {
  std::string id;
  std::string secret;
  bool operator==(const Client&) const = default;
};

struct Token {
  std::string refresh_token;
  std::string access_token;
  // Milliseconds since the Unix epoch after which the access token counts as expired.
  std::int64_t expiry = 0;
  std::optional<std::string> email;
  std::optional<std::string> name;
  bool operator==(const Token&) const = default;
};

// True when the id ends in Google's 27-byte client-id suffix and is longer than 26 bytes.
bool client_id_has_provider_suffix(std::string_view id);

// Compact JSON: {"id":…,"secret":…}.
std::string client_to_json(const Client& client);
// An object with both members (others ignored) or an array [id, secret]; none otherwise.
std::optional<Client> client_from_json(std::string_view text);

// Compact JSON with "refresh_token", "access_token", "expiry", "email", "name" (null when absent).
std::string token_to_json(const Token& token);
// An object (others ignored, null e-mail or name = absent) or an array of the five values.
[[nodiscard]] Result<Token> token_from_json(std::string_view text);

// The vault's client when it reads, else the default client of this build.
std::optional<Client> google_client_load();
// The default desktop client of this build, if one was configured at build time
// (VELLUMAR_GOOGLE_CLIENT_FILE). In test mode only with VELLUMAR_TEST_BUILTIN_GOOGLE set, and
// then, in a build without one, a stand-in test client.
std::optional<Client> builtin_google_client();
// The default client from an installed-client document as Google Cloud issues it; none when
// the document does not hold a usable client.
std::optional<Client> client_from_installed_document(std::string_view document);

// Reads a client file from Google Cloud and stores its client in the vault.
[[nodiscard]] Result<void> google_client_import(std::string_view text);

// None when the vault has no readable token.
std::optional<Token> google_token_load();
[[nodiscard]] Result<void> google_token_save(const Token& token);

}  // namespace vellumar::school
