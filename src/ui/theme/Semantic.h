#pragma once

#include <QColor>

namespace tallyglass::Semantic {

// Status colours that stay the same in every theme, fully opaque.
QColor warning();   // a quota window running low; auth banners
QColor critical();  // a quota window nearly or fully used; error banners
QColor active();    // the live indicator of the window being drawn down now

}  // namespace tallyglass::Semantic
