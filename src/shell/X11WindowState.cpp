/*
 * Adds the skip-taskbar and skip-pager states to an X11 window's _NET_WM_STATE property over Qt's
 * raw xcb connection. It reads the property's current atom list, appends each wanted atom that is
 * not already in it, and writes the whole list back in one replace. Each atom costs a round trip
 * to the server; a failed lookup skips that atom, or the whole call for the property itself.
 */
#include "shell/X11WindowState.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace tallyglass::X11WindowState {
namespace {

template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// only_if_exists is 0, so the server creates the atom if absent; a failed request gives
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
    const ReplyPointer<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace

void skipTaskbarAndPager(QWindow& window) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb"))) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE) return;

    // Keep whatever is already there (Qt's own states from an earlier show).
    std::vector<xcb_atom_t> atoms;
    // Asks for at most 1024 32-bit units from offset 0, that is up to 1024 atoms.
    const ReplyPointer<xcb_get_property_reply_t> current(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr),
        &std::free);
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        // The value length is in bytes: 8 bytes of 32-bit atoms give 2 entries.
        atoms.assign(values, values + xcb_get_property_value_length(current.get()) / sizeof(xcb_atom_t));
    }
    for (const std::string_view name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t wanted = atom(connection, name);
        if (wanted != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), wanted) == atoms.end()) {
            atoms.push_back(wanted);
        }
    }
    // Replace mode with the merged list, so earlier states survive; the flush sends the request
    // now, since no reply is awaited to push it out.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    xcb_flush(connection);
}

}  // namespace tallyglass::X11WindowState
