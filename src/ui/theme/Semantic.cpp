/*
 * Returns fixed status colours, each built once in a function-local static and returned by value.
 */
#include "ui/theme/Semantic.h"

namespace tallyglass::Semantic {

QColor warning() {
    static const QColor color(245, 160, 60);
    return color;
}

QColor critical() {
    static const QColor color(255, 95, 86);
    return color;
}

QColor active() {
    static const QColor color(111, 227, 168);
    return color;
}

}  // namespace tallyglass::Semantic
