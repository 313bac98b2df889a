/*
 * Turns a normalised time from 0 to 1 into an AnimState, either by interpolating keyframes read
 * from a JSON file or from fixed formulas chosen by a caption code. loadAnimation leaves the keys
 * sorted by time and evalAnimation relies on that order, so keys filled in elsewhere must be
 * sorted too. animationTime maps a microsecond position in a clip to such a time. Nothing is kept
 * between calls, and both ways share the same easing curves.
 */
#include "effects/fx_animation.h"
#include "effects/fx_image_io.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

namespace zvfx {

namespace {

// Each curve maps 0 to 0 and 1 to 1, so eased segments still meet at their keys. In-out gives
// 0.125 at t = 0.25 and 0.875 at 0.75; both halves yield 0.5 in the middle.
float ease(int kind, float t) {
    switch (kind) {
    case 1:
        return t * t;
    case 2:
        return 1 - (1 - t) * (1 - t);
    case 3:
        return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    default:
        return t;
    }
}

int easeFromName(const std::string& s) {
    if (s == "in")
        return 1;
    if (s == "out")
        return 2;
    if (s == "inout" || s == "in-out" || s == "in_out")
        return 3;
    return 0;
}

// A value of the wrong type counts as missing, so it takes the default instead of failing the
// load.
float num(const nlohmann::json& o, const char* k, float def) {
    auto it = o.find(k);
    return it != o.end() && it->is_number() ? it->get<float>() : def;
}

// Angles are blended as plain numbers, not the short way round: halfway from 350 to 10 is 180.
// Keys may thus describe full turns.
AnimState lerp(const AnimState& a, const AnimState& b, float u) {
    AnimState s;
    s.dx = a.dx + (b.dx - a.dx) * u;
    s.dy = a.dy + (b.dy - a.dy) * u;
    s.scale = a.scale + (b.scale - a.scale) * u;
    s.angle = a.angle + (b.angle - a.angle) * u;
    s.opacity = a.opacity + (b.opacity - a.opacity) * u;
    s.revealX = a.revealX + (b.revealX - a.revealX) * u;
    s.revealY = a.revealY + (b.revealY - a.revealY) * u;
    return s;
}

} // namespace

// On failure out is left empty, which evalAnimation renders as the identity state.
bool loadAnimation(const std::string& path, Animation& out, std::string* error) {
    out = Animation{};
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        out = Animation{};
        return false;
    };
    if (!isRegularFile(path))
        return fail("cannot read the animation file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("cannot read the animation file");
    // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
    const auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return fail("the animation file is not a JSON object");
    if (j.contains("name") && j["name"].is_string())
        out.name = j["name"].get<std::string>();
    if (j.contains("kind") && j["kind"].is_string())
        out.kind = j["kind"].get<std::string>();
    const auto it = j.find("keyframes");
    if (it == j.end() || !it->is_array() || it->empty())
        return fail("the animation has no keyframes");
    for (const auto& k : *it) {
        if (!k.is_object())
            continue;
        AnimKey key;
        key.t = std::clamp(num(k, "t", 0), 0.f, 1.f);
        key.s.dx = num(k, "x", 0);
        key.s.dy = num(k, "y", 0);
        key.s.scale = std::max(0.f, num(k, "scale", 1));
        key.s.angle = num(k, "rotation", 0);
        key.s.opacity = std::clamp(num(k, "opacity", 1), 0.f, 1.f);
        key.s.revealX = std::clamp(num(k, "reveal_x", 1), 0.f, 1.f);
        key.s.revealY = std::clamp(num(k, "reveal_y", 1), 0.f, 1.f);
        if (k.contains("ease") && k["ease"].is_string())
            key.ease = easeFromName(k["ease"].get<std::string>());
        out.keys.push_back(key);
    }
    // Entries that are not objects were skipped, so a non-empty array can still yield no keys.
    if (out.keys.empty())
        return fail("the animation has no keyframes");
    // Stable, so keys with equal times keep their file order and form a jump: the first applies at
    // that time, the last just after it.
    std::stable_sort(out.keys.begin(), out.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.t < b.t; });
    return true;
}

AnimState evalAnimation(const Animation& a, float t) {
    if (a.keys.empty())
        return {};
    if (t <= a.keys.front().t)
        return a.keys.front().s;
    for (size_t i = 1; i < a.keys.size(); ++i) {
        const AnimKey& k0 = a.keys[i - 1];
        const AnimKey& k1 = a.keys[i];
        if (t <= k1.t) {
            const float span = k1.t - k0.t;
            // Keys at 0.2 and 0.6 with t = 0.3 give u = 0.25, which ease-in turns into 0.0625.
            const float u = span > 0 ? (t - k0.t) / span : 1.f;
            return lerp(k0.s, k1.s, ease(k0.ease, u));
        }
    }
    return a.keys.back().s;
}

float animationTime(int endAnimation, int64_t startUs, int64_t durUs, int64_t clipUs, int64_t posUs) {
    if (durUs <= 0)
        return 1.f;
    // For a 10 s clip with startUs 0 and a 2 s end animation, begin is 8 s, so position 9 s gives
    // 0.5.
    const int64_t begin = endAnimation ? clipUs - startUs - durUs : startUs;
    return std::clamp((float)((double)(posUs - begin) / (double)durUs), 0.f, 1.f);
}

const char* captionMotionName(int code) {
    static const char* const names[CaptionMotionCount] = {
        "none",     "fade",       "slide_left", "slide_right", "slide_top", "slide_bottom", "zoom_in",
        "zoom_out", "typewriter", "rotate",     "pop",         "rise",      "wipe_down"};
    return code >= 0 && code < CaptionMotionCount ? names[code] : "none";
}

// Codes 1 to 12 all arrive at the resting picture at t = 1; other codes stay there throughout.
AnimState captionAnimation(int code, float t) {
    AnimState s;
    t = std::clamp(t, 0.f, 1.f);
    const float e = ease(2, t); // ease out: fast start, gentle landing
    switch (code) {
    case 1:
        s.opacity = t;
        break;
    case 2:
        // At t = 0.5, e is 0.75, so the box is still 0.3 widths to the left but already fully
        // opaque.
        s.dx = -(1 - e) * 1.2f;
        s.opacity = std::min(1.f, t * 2);
        break;
    case 3:
        s.dx = (1 - e) * 1.2f;
        s.opacity = std::min(1.f, t * 2);
        break;
    case 4:
        s.dy = -(1 - e) * 1.5f;
        s.opacity = std::min(1.f, t * 2);
        break;
    case 5:
        s.dy = (1 - e) * 1.5f;
        s.opacity = std::min(1.f, t * 2);
        break;
    case 6:
        s.scale = e;
        break;
    case 7:
        s.scale = 1 + 2 * (1 - e);
        s.opacity = t;
        break;
    case 8:
        s.revealX = t;
        break;
    case 9:
        s.angle = -360 * (1 - e);
        s.scale = e;
        break;
    case 10:
        // Grows to 1.15 by t = 0.7, then shrinks linearly to 1; both branches give 1.15 at the
        // switch, so there is no jump.
        s.scale = t < 0.7f ? 1.15f * ease(2, t / 0.7f) : 1.15f - 0.15f * ((t - 0.7f) / 0.3f);
        break;
    case 11:
        s.dy = 0.5f * (1 - e);
        s.opacity = t;
        break;
    case 12:
        s.revealY = t;
        break;
    default:
        break;
    }
    return s;
}

} // namespace zvfx
