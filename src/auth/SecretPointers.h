#pragma once

// Owning pointers for the GLib and libsecret objects the keyring code handles, so every
// return path frees what a call handed over. (Include <libsecret/secret.h> before any Qt
// header: Qt's `signals` macro breaks the GLib headers.)
#include <libsecret/secret.h>

#include <memory>

namespace tallyglass::secret {

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

}  // namespace tallyglass::secret
