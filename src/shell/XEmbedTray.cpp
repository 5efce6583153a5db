/*
 * Tells whether an X11 tray manager owns the tray selection of the screen named in $DISPLAY, by
 * asking the X server for the owner of _NET_SYSTEM_TRAY_S followed by the screen number.
 */
#include "shell/XEmbedTray.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tallyglass::XEmbedTray {
namespace {

// The screen number of $DISPLAY (":0.1" → 1); 0 when it names none.
int screenNumber() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) return 0;
    const std::string text(display);
    // rfind takes the last colon, so for "host:10.2" the dot search starts there and the screen is
    // 2; ":0" has no dot and gives 0.
    const auto colon = text.rfind(':');
    const auto dot = text.find('.', colon == std::string::npos ? 0 : colon);
    return dot == std::string::npos ? 0 : std::atoi(text.c_str() + dot + 1);
}

}  // namespace

bool isPresent() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb"))) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return false;

    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber());
    // only_if_exists is 1: an atom nobody has interned comes back as XCB_ATOM_NONE, which already
    // means no tray, and none is created.
    const auto atomCookie = xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace tallyglass::XEmbedTray
