#include "PromptWatch.h"

#include <gio/gio.h>

#include <stdexcept>
#include <string>

namespace tallyglass {

namespace {

// The name and interface gnome-keyring calls to show its password and confirmation
// dialogs (gcr-prompter answers them on a desktop).
constexpr char kPrompterName[] = "org.gnome.keyring.SystemPrompter";
constexpr char kPrompterInterface[] = "org.gnome.keyring.internal.Prompter";

// Runs on GDBus's worker thread, so no main loop is needed to see the calls.
GDBusMessage* countPrompts(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
        g_strcmp0(g_dbus_message_get_interface(message), kPrompterInterface) != 0) {
        return message;
    }
    ++*static_cast<std::atomic<int>*>(data);
    GDBusMessage* refusal = g_dbus_message_new_method_error_literal(message, "org.freedesktop.DBus.Error.AccessDenied",
                                                                    "prompts are refused in this test");
    g_dbus_connection_send_message(connection, refusal, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(refusal);
    g_object_unref(message);
    return nullptr;
}

}  // namespace

PromptWatch::PromptWatch() {
    GError* error = nullptr;
    // A connection of its own, so the watch never shares libsecret's.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address) {
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    if (!connection_) {
        const std::string text = error ? error->message : "no session bus";
        g_clear_error(&error);
        throw std::runtime_error("prompt watch: " + text);
    }
    filter_ = g_dbus_connection_add_filter(connection_, countPrompts, &prompts_, nullptr);

    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", kPrompterName, 4u /* DO_NOT_QUEUE */),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    guint32 result = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    if (result != 1 /* PRIMARY_OWNER */) {
        g_dbus_connection_remove_filter(connection_, filter_);
        g_object_unref(connection_);
        throw std::runtime_error("prompt watch: cannot own " + std::string(kPrompterName));
    }
}

PromptWatch::~PromptWatch() {
    g_dbus_connection_remove_filter(connection_, filter_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

}  // namespace tallyglass
