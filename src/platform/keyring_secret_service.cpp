// The credential store over the freedesktop Secret Service (gnome-keyring,
// KeePassXC, ...), reached through libsecret on the session bus.
//
// Each call runs on a worker thread under a deadline and is cancelled when the
// deadline passes, so a keyring that never answers cannot hang the program.
// The service is talked to directly (not through libsecret's password
// functions), so no file-based fallback store is ever chosen silently.
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/keyring.h"

namespace platform {
namespace {

using Result = tl::expected<std::string, KeyringError>;
using Op = std::function<Result(SecretService*, GCancellable*)>;

const SecretSchema* Schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "vorn-cli";
    // Entries are found by their attributes alone, as other tools look them up.
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0].name = "service";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    s.attributes[1].name = "account";
    s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &schema;
}

KeyringError FromGError(GError* err, std::string_view step) {
  KeyringError out;
  out.kind = KeyringError::Kind::kFailed;
  if (err->domain == G_DBUS_ERROR) {
    switch (err->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_REPLY:
      case G_DBUS_ERROR_TIMEOUT:
      case G_DBUS_ERROR_TIMED_OUT:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        out.kind = KeyringError::Kind::kUnreachable;
        break;
      default:
        break;
    }
  } else if (err->domain == G_IO_ERROR) {
    out.kind = KeyringError::Kind::kUnreachable;
  }
  out.message = std::string(step) + ": " + (err->message ? err->message : "unknown error");
  g_error_free(err);
  return out;
}

// The session bus address: the environment's, else the per-user bus socket.
std::optional<std::string> SessionBusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return std::string(a);
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) {
    std::string path = std::string(dir) + "/bus";
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + path;
  }
  return std::nullopt;
}

// Connects, opens the service and runs `op` (on the worker thread).
Result Connect(const Op& op, GCancellable* cancellable) {
  // Only an existing bus is used: GLib would otherwise try to launch one.
  if (!SessionBusAddress()) {
    return tl::unexpected(KeyringError{KeyringError::Kind::kUnreachable, "no D-Bus session bus"});
  }
  GError* err = nullptr;
  GDBusConnection* conn = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &err);
  if (!conn) return tl::unexpected(FromGError(err, "connect to session bus"));
  // GLib's shared session connection ends the process when the bus goes
  // away; a keyring that disappears must only fail the call.
  g_dbus_connection_set_exit_on_close(conn, FALSE);

  // An uncached service object: nothing outlives the call but GLib's own
  // connection, which is dropped once unused and so follows a changed address.
  SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE,
                                                    cancellable, &err);
  Result result;
  if (!service) {
    result = tl::unexpected(FromGError(err, "open secret service"));
  } else {
    result = op(service, cancellable);
    g_object_unref(service);
  }
  g_object_unref(conn);
  return result;
}

struct Call {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  Result result;
  GCancellable* cancellable = g_cancellable_new();
  ~Call() { g_object_unref(cancellable); }
};

Result RunWithDeadline(std::chrono::milliseconds timeout, Op op) {
  auto call = std::make_shared<Call>();
  std::thread worker([call, op = std::move(op)] {
    Result r = Connect(op, call->cancellable);
    std::lock_guard lock(call->mu);
    call->result = std::move(r);
    call->done = true;
    call->cv.notify_all();
  });
  std::unique_lock lock(call->mu);
  bool timed_out = !call->cv.wait_for(lock, timeout, [&] { return call->done; });
  if (timed_out) {
    g_cancellable_cancel(call->cancellable);
    // A cancelled call normally returns at once; one stuck inside a library is
    // left behind rather than waited for.
    if (!call->cv.wait_for(lock, std::chrono::seconds(1), [&] { return call->done; })) {
      lock.unlock();
      worker.detach();
      return tl::unexpected(KeyringError{KeyringError::Kind::kUnreachable, "credential store did not answer in time"});
    }
  }
  lock.unlock();
  worker.join();
  if (timed_out) {
    return tl::unexpected(KeyringError{KeyringError::Kind::kUnreachable, "credential store did not answer in time"});
  }
  return std::move(call->result);
}

GHashTable* Attributes(const std::string& service, const std::string& account) {
  GHashTable* attrs = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(attrs, g_strdup("service"), g_strdup(service.c_str()));
  g_hash_table_insert(attrs, g_strdup("account"), g_strdup(account.c_str()));
  return attrs;
}

KeyringError NotFound() { return KeyringError{KeyringError::Kind::kNotFound, "no such entry in the credential store"}; }

class SecretServiceStore : public CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  tl::expected<std::string, KeyringError> Get(std::string_view service, std::string_view account) override {
    return RunWithDeadline(timeout_, [s = std::string(service), a = std::string(account)](
                                         SecretService* svc, GCancellable* c) -> Result {
      GHashTable* attrs = Attributes(s, a);
      GError* err = nullptr;
      SecretValue* value = secret_service_lookup_sync(svc, Schema(), attrs, c, &err);
      g_hash_table_unref(attrs);
      if (err) return tl::unexpected(FromGError(err, "read credential"));
      if (!value) return tl::unexpected(NotFound());
      gsize len = 0;
      const gchar* data = secret_value_get(value, &len);
      std::string out(data, len);
      secret_value_unref(value);
      return out;
    });
  }

  tl::expected<void, KeyringError> Set(std::string_view service, std::string_view account,
                                       std::string_view secret) override {
    auto r = RunWithDeadline(timeout_, [s = std::string(service), a = std::string(account),
                                        v = std::string(secret)](SecretService* svc, GCancellable* c) -> Result {
      GHashTable* attrs = Attributes(s, a);
      SecretValue* value = secret_value_new(v.data(), static_cast<gssize>(v.size()), "text/plain");
      std::string label = s + ":" + a;
      GError* err = nullptr;
      gboolean ok = secret_service_store_sync(svc, Schema(), attrs, SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                              c, &err);
      secret_value_unref(value);
      g_hash_table_unref(attrs);
      if (!ok) {
        if (!err) return tl::unexpected(KeyringError{KeyringError::Kind::kFailed, "store credential: refused"});
        return tl::unexpected(FromGError(err, "store credential"));
      }
      return std::string();
    });
    if (!r) return tl::unexpected(r.error());
    return {};
  }

  tl::expected<void, KeyringError> Delete(std::string_view service, std::string_view account) override {
    auto r = RunWithDeadline(timeout_, [s = std::string(service), a = std::string(account)](
                                           SecretService* svc, GCancellable* c) -> Result {
      GHashTable* attrs = Attributes(s, a);
      GError* err = nullptr;
      gboolean removed = secret_service_clear_sync(svc, Schema(), attrs, c, &err);
      g_hash_table_unref(attrs);
      if (err) return tl::unexpected(FromGError(err, "delete credential"));
      if (!removed) return tl::unexpected(NotFound());
      return std::string();
    });
    if (!r) return tl::unexpected(r.error());
    return {};
  }

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace

std::unique_ptr<CredentialStore> NewSecretServiceStore(std::chrono::milliseconds timeout) {
  return std::make_unique<SecretServiceStore>(timeout);
}

}  // namespace platform
