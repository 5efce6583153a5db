/*
 * Holds the three theme palettes as integer tables and blends two palettes field by field for the
 * theme animation. tokens() picks a table by theme and builds a new palette on every call.
 * interpolated() sends each colour and each gradient stop through mix(), which works on float
 * components with alpha included. withOpacity() replaces only the alpha.
 */
#include "ui/theme/ThemeTokens.h"

#include <algorithm>

namespace tallyglass {

namespace {

// Components as integers 0–255, as the palette tables give them; opacity 0…1.
QColor rgb(int red, int green, int blue, double opacity = 1.0) {
    // Opaque entries keep the alpha the RGB constructor gives, and only a translucent entry such
    // as 0.34 has its alpha set, so one table entry always yields the same QColor and equal
    // palettes compare equal.
    QColor color(red, green, blue);
    if (opacity != 1.0) color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// Moves each float component, alpha included, by t of the way: red 0.2 to 0.6 at t = 0.25 gives
// 0.3. t is not clamped here; interpolated() only calls this with 0 < t < 1.
QColor mix(const QColor& from, const QColor& to, double t) {
    const auto lerp = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

// Blends gradient stops pairwise by index, so stop i of one palette only ever moves toward stop i
// of the other.
template <std::size_t N>
std::array<QColor, N> mix(const std::array<QColor, N>& from, const std::array<QColor, N>& to, double t) {
    std::array<QColor, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = mix(from[i], to[i], t);
    return out;
}

ThemeTokens ultraviolet() {
    ThemeTokens t;
    t.bg = rgb(8, 6, 14);
    t.blobs = {rgb(150, 90, 255, 0.34), rgb(255, 80, 180, 0.26), rgb(80, 120, 255, 0.24)};
    t.title = {rgb(233, 217, 255), rgb(181, 123, 255), rgb(111, 224, 240)};
    t.accent = rgb(181, 123, 255);
    t.accentText = rgb(220, 196, 255);
    t.gauge = {rgb(154, 92, 255), rgb(208, 168, 255)};
    t.icon = {rgb(199, 155, 255), rgb(123, 63, 228)};
    t.iconInk = rgb(27, 11, 51);
    t.alt = rgb(111, 224, 240);
    t.altText = rgb(180, 240, 250);
    t.glass = {rgb(40, 28, 62, 0.72), rgb(18, 13, 30, 0.82)};
    t.ink = rgb(241, 236, 250);
    return t;
}

ThemeTokens aurora() {
    ThemeTokens t;
    t.bg = rgb(4, 9, 11);
    t.blobs = {rgb(60, 220, 170, 0.3), rgb(80, 140, 255, 0.26), rgb(160, 255, 210, 0.18)};
    t.title = {rgb(214, 255, 240), rgb(79, 224, 176), rgb(127, 176, 255)};
    t.accent = rgb(79, 224, 176);
    t.accentText = rgb(169, 245, 218);
    t.gauge = {rgb(47, 208, 158), rgb(134, 240, 206)};
    t.icon = {rgb(125, 238, 198), rgb(31, 184, 138)};
    t.iconInk = rgb(4, 43, 32);
    t.alt = rgb(127, 176, 255);
    t.altText = rgb(194, 218, 255);
    t.glass = {rgb(20, 44, 44, 0.7), rgb(8, 20, 22, 0.82)};
    t.ink = rgb(233, 247, 242);
    return t;
}

ThemeTokens graphite() {
    ThemeTokens t;
    t.bg = rgb(10, 10, 12);
    t.blobs = {rgb(255, 255, 255, 0.1), rgb(160, 180, 220, 0.11), rgb(255, 255, 255, 0.06)};
    t.title = {rgb(255, 255, 255), rgb(201, 205, 212), rgb(142, 148, 158)};
    t.accent = rgb(201, 205, 212);
    t.accentText = rgb(232, 235, 239);
    t.gauge = {rgb(142, 148, 158), rgb(228, 232, 238)};
    t.icon = {rgb(228, 232, 238), rgb(154, 160, 170)};
    t.iconInk = rgb(20, 21, 24);
    t.alt = rgb(168, 176, 188);
    t.altText = rgb(211, 216, 223);
    t.glass = {rgb(38, 39, 44, 0.72), rgb(16, 17, 20, 0.84)};
    t.ink = rgb(237, 239, 242);
    return t;
}

}  // namespace

ThemeTokens ThemeTokens::interpolated(const ThemeTokens& from, const ThemeTokens& to, double t) {
    // Any comparison with NaN is false, so NaN falls in with t ≤ 0 and returns `from` unchanged.
    if (!(t > 0)) return from;  // also NaN
    // Returning `to` itself rather than a mix makes the last step equal to the target, which
    // ThemeScope's current_ == target_ check depends on.
    if (t >= 1) return to;
    ThemeTokens out;
    out.bg = mix(from.bg, to.bg, t);
    out.blobs = mix(from.blobs, to.blobs, t);
    out.title = mix(from.title, to.title, t);
    out.accent = mix(from.accent, to.accent, t);
    out.accentText = mix(from.accentText, to.accentText, t);
    out.gauge = mix(from.gauge, to.gauge, t);
    out.icon = mix(from.icon, to.icon, t);
    out.iconInk = mix(from.iconInk, to.iconInk, t);
    out.alt = mix(from.alt, to.alt, t);
    out.altText = mix(from.altText, to.altText, t);
    out.glass = mix(from.glass, to.glass, t);
    out.ink = mix(from.ink, to.ink, t);
    return out;
}

ThemeTokens tokens(AppTheme theme) {
    switch (theme) {
        case AppTheme::ultraviolet: return ultraviolet();
        case AppTheme::aurora: return aurora();
        case AppTheme::graphite: return graphite();
    }
    // Reached only by a value outside the listed enumerators, such as a cast integer, which gets
    // the ultraviolet palette.
    return ultraviolet();
}

QString themeDisplayName(AppTheme theme) {
    const std::string_view name = displayName(theme);
    // Passes pointer and length because a string_view need not end in a NUL.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QColor withOpacity(QColor color, double opacity) {
    // Out-of-range opacities are clamped, so 1.4 becomes 1 and -0.2 becomes 0; the colour
    // components are left as they were.
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

}  // namespace tallyglass
