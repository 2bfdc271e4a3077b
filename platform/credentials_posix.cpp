#include "platform/credentials.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include <libsecret/secret.h>

#include "platform/env.h"

namespace vellumar::platform {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "org.vellumar.Credential",
      SECRET_SCHEMA_NONE,
      {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return &s;
}

constexpr auto kStoreLimit = std::chrono::seconds(10);
constexpr int kProbeLimitMs = 2000;

// Cancels a store call that does not come back in time (an unlock prompt nobody answers).
class Deadline {
 public:
  Deadline() : cancellable_(g_cancellable_new()), thread_([this] { watch(); }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
    g_object_unref(cancellable_);
  }
  GCancellable* get() const { return cancellable_; }
  bool expired() const { return g_cancellable_is_cancelled(cancellable_); }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    if (!wake_.wait_for(lock, kStoreLimit, [this] { return done_; }))
      g_cancellable_cancel(cancellable_);
  }
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

unsigned long error_code(GError* error, const Deadline& deadline) {
  unsigned long code = deadline.expired() ? kCredentialTimeout
                       : error && error->code > 0 ? static_cast<unsigned long>(error->code)
                                                  : kCredentialStoreMissing;
  if (error) g_error_free(error);
  return code;
}

// The calls below avoid the library's variadic forms: the console opens the library on first
// use, and a call cannot be handed on with its variable arguments.

// The first member of a reply tuple; the caller unrefs it.
GVariant* first_member(GVariant* reply) { return g_variant_get_child_value(reply, 0); }

bool name_answers(GDBusConnection* bus, const char* method, const char* name, bool listed) {
  GError* error = nullptr;
  GVariant* arguments = nullptr;
  if (!listed) {
    GVariant* only = g_variant_new_string(name);
    arguments = g_variant_new_tuple(&only, 1);
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, kProbeLimitMs, nullptr, &error);
  if (!reply) {
    g_error_free(error);
    return false;
  }
  GVariant* answer = first_member(reply);
  bool found = false;
  if (listed) {
    for (gsize i = 0, n = g_variant_n_children(answer); i < n && !found; ++i) {
      GVariant* each = g_variant_get_child_value(answer, i);
      found = std::string_view(g_variant_get_string(each, nullptr)) == name;
      g_variant_unref(each);
    }
  } else {
    found = g_variant_get_boolean(answer);
  }
  g_variant_unref(answer);
  g_variant_unref(reply);
  return found;
}

// The attributes of an entry: its target, and its user when one is given.
class Attributes {
 public:
  Attributes(const std::string& target, const std::string* user)
      : table_(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table_, const_cast<char*>("target"), const_cast<char*>(target.c_str()));
    if (user) g_hash_table_insert(table_, const_cast<char*>("user"), const_cast<char*>(user->c_str()));
  }
  ~Attributes() { g_hash_table_unref(table_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  GHashTable* get() const { return table_; }

 private:
  GHashTable* table_;
};

bool is_socket(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The store's library finds its bus through the environment: a standard socket found here is
// named there before its first use.
std::mutex bus_env_mu;
std::optional<std::string> bus_for_store() {
  std::lock_guard lock(bus_env_mu);
  auto address = session_bus_address();
  if (!address) return std::nullopt;
  auto named = get_env("DBUS_SESSION_BUS_ADDRESS");
  if (!named || named->empty()) set_env("DBUS_SESSION_BUS_ADDRESS", *address);
  return address;
}

}  // namespace

std::string_view credential_store_name() { return "Secret Service 키 모음"; }

std::optional<std::string> session_bus_address() {
  if (auto address = get_env("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) return address;
  auto runtime = get_env("XDG_RUNTIME_DIR");
  const std::string socket = runtime && !runtime->empty()
                                 ? *runtime + "/bus"
                                 : "/run/user/" + std::to_string(::getuid()) + "/bus";
  if (!is_socket(socket)) return std::nullopt;
  return "unix:path=" + socket;
}

bool credential_store_available() {
  // Without a session bus GLib would try to launch one through X11; never do that here.
  auto address = bus_for_store();
  if (!address) return false;
  // A private connection to the address in the environment now: the shared session bus of
  // GLib would stay bound to whatever address it first saw.
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    g_error_free(error);
    return false;
  }
  constexpr const char* kService = "org.freedesktop.secrets";
  bool ok = name_answers(bus, "NameHasOwner", kService, false) ||
            name_answers(bus, "ListActivatableNames", kService, true);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return ok;
}

std::expected<void, unsigned long> credential_write(const std::string& target,
                                                    const std::string& user,
                                                    const std::string& blob) {
  if (!credential_store_available()) return std::unexpected(kCredentialStoreMissing);
  Deadline deadline;
  GError* error = nullptr;
  SecretValue* value = secret_value_new(blob.data(), static_cast<gssize>(blob.size()), "text/plain");
  gboolean ok = secret_password_storev_binary_sync(schema(), Attributes(target, &user).get(),
                                                   SECRET_COLLECTION_DEFAULT, target.c_str(), value,
                                                   deadline.get(), &error);
  secret_value_unref(value);
  if (!ok) return std::unexpected(error_code(error, deadline));
  return {};
}

std::expected<std::string, unsigned long> credential_read(const std::string& target) {
  if (!credential_store_available()) return std::unexpected(kCredentialStoreMissing);
  Deadline deadline;
  GError* error = nullptr;
  SecretValue* value = secret_password_lookupv_binary_sync(
      schema(), Attributes(target, nullptr).get(), deadline.get(), &error);
  if (!value) {
    if (error || deadline.expired()) return std::unexpected(error_code(error, deadline));
    return std::unexpected(kCredentialNotFound);
  }
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string blob(bytes ? bytes : "", bytes ? length : 0);
  secret_value_unref(value);
  return blob;
}

std::expected<void, unsigned long> credential_delete(const std::string& target) {
  if (!credential_store_available()) return std::unexpected(kCredentialStoreMissing);
  Deadline deadline;
  GError* error = nullptr;
  gboolean removed = secret_password_clearv_sync(schema(), Attributes(target, nullptr).get(),
                                                 deadline.get(), &error);
  if (error || deadline.expired()) return std::unexpected(error_code(error, deadline));
  if (!removed) return std::unexpected(kCredentialNotFound);
  return {};
}

}  // namespace vellumar::platform
