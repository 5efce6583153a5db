#pragma once

namespace tallyglass::XEmbedTray {

// Whether an X11 system tray (the older XEmbed protocol: trayer, stalonetray, i3bar …)
// owns the tray selection of the X screen. False off X11.
//
// Asked directly instead of through QSystemTrayIcon::isSystemTrayAvailable(): Qt 6.4
// decides once per process whether the D-Bus tray exists (a static in the platform
// theme) and never asks again, so asking before a late StatusNotifier host appears
// would keep the program on the X11 path for good.
bool isPresent();

}  // namespace tallyglass::XEmbedTray
