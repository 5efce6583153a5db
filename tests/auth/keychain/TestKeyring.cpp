#include "TestKeyring.h"

#include <libsecret/secret.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tallyglass {

namespace {

// The same attributes KeychainStore matches on.
const SecretSchema* schema() {
    static const SecretSchema s = [] {
        SecretSchema value{};
        value.name = "app.tallyglass.Test";
        value.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        value.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return value;
    }();
    return &s;
}

// scripts/test-session starts gnome-keyring with `echo ""`, so the login password is
// one newline.
constexpr char kLoginPassword[] = "\n";

void check(GError* error, const char* what) {
    if (!error) return;
    const std::string text = std::string(what) + ": " + error->message;
    g_error_free(error);
    throw std::runtime_error(text);
}

SecretService* service() {
    GError* error = nullptr;
    SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    check(error, "connect");
    return s;  // libsecret's shared instance; the reference is dropped by the caller
}

struct ServiceRef {
    SecretService* ptr = service();
    ~ServiceRef() { g_object_unref(ptr); }
};

GHashTable* attributes(const std::string& key) {
    return secret_attributes_build(schema(), "service", "app.tallyglass", "account", key.c_str(), nullptr);
}

GList* search(const std::string& key) {
    ServiceRef s;
    GHashTable* attrs = attributes(key);
    GError* error = nullptr;
    GList* items = secret_service_search_sync(s.ptr, schema(), attrs, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attrs);
    check(error, "search");
    return items;
}

SecretCollection* defaultCollection(SecretService* s) {
    GError* error = nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    check(error, "default collection");
    if (!collection) throw std::runtime_error("the test session has no default collection");
    return collection;
}

// Runs secret-tool with fixed arguments; `input` goes to its standard input.
std::string secretTool(const std::string& arguments, const std::string* input) {
    const std::string command = "secret-tool " + arguments;
    FILE* pipe = popen(command.c_str(), input ? "w" : "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string output;
    if (input) {
        std::fwrite(input->data(), 1, input->size(), pipe);
    } else {
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    }
    if (pclose(pipe) != 0) throw std::runtime_error(command + " failed");
    return output;
}

}  // namespace

bool TestKeyring::inTestSession() { return std::getenv("TALLYGLASS_TEST_SESSION") != nullptr; }

int TestKeyring::itemCount(const std::string& key) {
    GList* items = search(key);
    const int count = static_cast<int>(g_list_length(items));
    g_list_free_full(items, g_object_unref);
    return count;
}

void TestKeyring::clear(const std::string& key) {
    GList* items = search(key);
    for (GList* node = items; node; node = node->next) {
        GError* error = nullptr;
        secret_item_delete_sync(static_cast<SecretItem*>(node->data), nullptr, &error);
        check(error, "delete");
    }
    g_list_free_full(items, g_object_unref);
}

void TestKeyring::storeRaw(const std::string& key, std::string_view bytes, const char* contentType) {
    ServiceRef s;
    GHashTable* attrs = attributes(key);
    SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), contentType);
    GError* error = nullptr;
    secret_service_store_sync(s.ptr, schema(), attrs, SECRET_COLLECTION_DEFAULT, "raw", value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attrs);
    check(error, "store");
}

void TestKeyring::secretToolStore(const std::string& key, const std::string& value) {
    secretTool("store --label=x service app.tallyglass account " + key, &value);
}

std::string TestKeyring::secretToolLookup(const std::string& key) {
    return secretTool("lookup service app.tallyglass account " + key, nullptr);
}

bool TestKeyring::defaultCollectionLocked() {
    ServiceRef s;
    SecretCollection* collection = defaultCollection(s.ptr);
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    return locked;
}

void TestKeyring::lockDefaultCollection() {
    ServiceRef s;
    SecretCollection* collection = defaultCollection(s.ptr);
    GList* objects = g_list_append(nullptr, collection);
    GError* error = nullptr;
    secret_service_lock_sync(s.ptr, objects, nullptr, nullptr, &error);
    g_list_free_full(objects, g_object_unref);
    check(error, "lock");
}

// The Secret Service's own Unlock shows a password prompt; gnome-keyring's internal
// interface takes the password directly, sent over a "plain" session of our own.
void TestKeyring::unlockDefaultCollection() {
    ServiceRef s;
    SecretCollection* collection = defaultCollection(s.ptr);
    const std::string path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection));
    g_object_unref(collection);
    GDBusConnection* bus = g_dbus_proxy_get_connection(G_DBUS_PROXY(s.ptr));

    GError* error = nullptr;
    GVariant* opened = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                   "org.freedesktop.Secret.Service", "OpenSession",
                                                   g_variant_new("(sv)", "plain", g_variant_new_string("")),
                                                   G_VARIANT_TYPE("(vo)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    check(error, "open plain session");
    GVariant* output = nullptr;
    const gchar* session = nullptr;
    g_variant_get(opened, "(v&o)", &output, &session);
    const std::string sessionPath = session;
    g_variant_unref(output);
    g_variant_unref(opened);

    GVariant* master = g_variant_new(
        "(o@ay@ays)", sessionPath.c_str(), g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kLoginPassword, sizeof kLoginPassword - 1, 1), "text/plain");
    GVariant* unlocked = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", path.c_str(), master), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (unlocked) g_variant_unref(unlocked);

    GVariant* closed = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", sessionPath.c_str(),
                                                   "org.freedesktop.Secret.Session", "Close", nullptr, nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (closed) g_variant_unref(closed);
    check(error, "unlock");
}

}  // namespace tallyglass
