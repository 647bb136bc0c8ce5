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
#include "platform/shared_library.h"

namespace platform {
namespace {

// libsecret and GLib, loaded on the first credential-store call so that the
// many libraries behind them are never mapped by commands that keep no
// secrets. Types and constants come from the headers; every call goes
// through this table.
struct SecretApi {
  GQuark (*dbus_error_quark)();
  GQuark (*io_error_quark)();
  void (*error_free)(GError*);
  GDBusConnection* (*bus_get_sync)(GBusType, GCancellable*, GError**);
  void (*connection_set_exit_on_close)(GDBusConnection*, gboolean);
  void (*object_unref)(gpointer);
  GCancellable* (*cancellable_new)();
  void (*cancellable_cancel)(GCancellable*);
  GHashTable* (*hash_table_new_full)(GHashFunc, GEqualFunc, GDestroyNotify, GDestroyNotify);
  gboolean (*hash_table_insert)(GHashTable*, gpointer, gpointer);
  void (*hash_table_unref)(GHashTable*);
  guint (*str_hash)(gconstpointer);
  gboolean (*str_equal)(gconstpointer, gconstpointer);
  void (*free)(gpointer);
  gchar* (*strdup)(const gchar*);
  GType (*service_get_type)();
  SecretService* (*service_open_sync)(GType, const gchar*, SecretServiceFlags, GCancellable*, GError**);
  SecretValue* (*service_lookup_sync)(SecretService*, const SecretSchema*, GHashTable*, GCancellable*, GError**);
  gboolean (*service_store_sync)(SecretService*, const SecretSchema*, GHashTable*, const gchar*, const gchar*,
                                 SecretValue*, GCancellable*, GError**);
  gboolean (*service_clear_sync)(SecretService*, const SecretSchema*, GHashTable*, GCancellable*, GError**);
  SecretValue* (*value_new)(const gchar*, gssize, const gchar*);
  const gchar* (*value_get)(SecretValue*, gsize*);
  void (*value_unref)(gpointer);
};

tl::expected<const SecretApi*, std::string> LoadSecretApi() {
  static SecretApi api{};
  return LoadApi("libsecret", "libsecret-1-0", {"libsecret-1.so.0", "libsecret-1.so"}, api, [](SharedLibrary& lib) {
    return lib.Bind(api.dbus_error_quark, "g_dbus_error_quark") &&
           lib.Bind(api.io_error_quark, "g_io_error_quark") && lib.Bind(api.error_free, "g_error_free") &&
           lib.Bind(api.bus_get_sync, "g_bus_get_sync") &&
           lib.Bind(api.connection_set_exit_on_close, "g_dbus_connection_set_exit_on_close") &&
           lib.Bind(api.object_unref, "g_object_unref") && lib.Bind(api.cancellable_new, "g_cancellable_new") &&
           lib.Bind(api.cancellable_cancel, "g_cancellable_cancel") &&
           lib.Bind(api.hash_table_new_full, "g_hash_table_new_full") &&
           lib.Bind(api.hash_table_insert, "g_hash_table_insert") &&
           lib.Bind(api.hash_table_unref, "g_hash_table_unref") && lib.Bind(api.str_hash, "g_str_hash") &&
           lib.Bind(api.str_equal, "g_str_equal") && lib.Bind(api.free, "g_free") &&
           lib.Bind(api.strdup, "g_strdup") && lib.Bind(api.service_get_type, "secret_service_get_type") &&
           lib.Bind(api.service_open_sync, "secret_service_open_sync") &&
           lib.Bind(api.service_lookup_sync, "secret_service_lookup_sync") &&
           lib.Bind(api.service_store_sync, "secret_service_store_sync") &&
           lib.Bind(api.service_clear_sync, "secret_service_clear_sync") &&
           lib.Bind(api.value_new, "secret_value_new") && lib.Bind(api.value_get, "secret_value_get") &&
           lib.Bind(api.value_unref, "secret_value_unref");
  });
}

tl::expected<const SecretApi*, std::string> Secret() {
  static const tl::expected<const SecretApi*, std::string> loaded = LoadSecretApi();
  return loaded;
}

// Only reached after RunWithDeadline has made sure the library loads.
const SecretApi& G() { return **Secret(); }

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
  if (err->domain == G().dbus_error_quark()) {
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
  } else if (err->domain == G().io_error_quark()) {
    out.kind = KeyringError::Kind::kUnreachable;
  }
  out.message = std::string(step) + ": " + (err->message ? err->message : "unknown error");
  G().error_free(err);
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
  GDBusConnection* conn = G().bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &err);
  if (!conn) return tl::unexpected(FromGError(err, "connect to session bus"));
  // GLib's shared session connection ends the process when the bus goes
  // away; a keyring that disappears must only fail the call.
  G().connection_set_exit_on_close(conn, FALSE);

  // An uncached service object: nothing outlives the call but GLib's own
  // connection, which is dropped once unused and so follows a changed address.
  SecretService* service = G().service_open_sync(G().service_get_type(), nullptr, SECRET_SERVICE_NONE,
                                                    cancellable, &err);
  Result result;
  if (!service) {
    result = tl::unexpected(FromGError(err, "open secret service"));
  } else {
    result = op(service, cancellable);
    G().object_unref(service);
  }
  G().object_unref(conn);
  return result;
}

struct Call {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  Result result;
  GCancellable* cancellable = G().cancellable_new();
  ~Call() { G().object_unref(cancellable); }
};

Result RunWithDeadline(std::chrono::milliseconds timeout, Op op) {
  if (auto lib = Secret(); !lib) return tl::unexpected(KeyringError{KeyringError::Kind::kNoLibrary, lib.error()});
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
    G().cancellable_cancel(call->cancellable);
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
  GHashTable* attrs = G().hash_table_new_full(G().str_hash, G().str_equal, G().free, G().free);
  G().hash_table_insert(attrs, G().strdup("service"), G().strdup(service.c_str()));
  G().hash_table_insert(attrs, G().strdup("account"), G().strdup(account.c_str()));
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
      SecretValue* value = G().service_lookup_sync(svc, Schema(), attrs, c, &err);
      G().hash_table_unref(attrs);
      if (err) return tl::unexpected(FromGError(err, "read credential"));
      if (!value) return tl::unexpected(NotFound());
      gsize len = 0;
      const gchar* data = G().value_get(value, &len);
      std::string out(data, len);
      G().value_unref(value);
      return out;
    });
  }

  tl::expected<void, KeyringError> Set(std::string_view service, std::string_view account,
                                       std::string_view secret) override {
    auto r = RunWithDeadline(timeout_, [s = std::string(service), a = std::string(account),
                                        v = std::string(secret)](SecretService* svc, GCancellable* c) -> Result {
      GHashTable* attrs = Attributes(s, a);
      SecretValue* value = G().value_new(v.data(), static_cast<gssize>(v.size()), "text/plain");
      std::string label = s + ":" + a;
      GError* err = nullptr;
      gboolean ok = G().service_store_sync(svc, Schema(), attrs, SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                              c, &err);
      G().value_unref(value);
      G().hash_table_unref(attrs);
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
      gboolean removed = G().service_clear_sync(svc, Schema(), attrs, c, &err);
      G().hash_table_unref(attrs);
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

std::unique_ptr<CredentialStore> NewSystemCredentialStore() { return NewSecretServiceStore(); }

}  // namespace platform
