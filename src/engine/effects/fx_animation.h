// Clip and caption animations: keyframed transforms over normalised time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zvfx {

// The transform of a picture relative to its own box: offsets in box widths / heights, scale
// about the box centre, clockwise angle in degrees, opacity 0…1, and the revealed fraction of the
// box from the left (revealX) and from the top (revealY).
struct AnimState {
    float dx = 0, dy = 0, scale = 1, angle = 0, opacity = 1, revealX = 1, revealY = 1;
    bool identity() const {
        return dx == 0 && dy == 0 && scale == 1 && angle == 0 && opacity >= 1 && revealX >= 1 && revealY >= 1;
    }
};

struct AnimKey {
    float t = 0;
    AnimState s;
    int ease = 0; // easing of the segment that starts here: 0 linear, 1 in, 2 out, 3 in-out
};

// An animation file of ours ("config.json"):
//   { "name": "slide_in_left", "kind": "in" | "out" | "whole",
//     "keyframes": [ { "t": 0, "x": -1, "y": 0, "scale": 1, "rotation": 0, "opacity": 1,
//                      "reveal_x": 1, "reveal_y": 1, "ease": "out" }, … ] }
// Missing fields keep the identity values; t is normalised time 0…1.
struct Animation {
    std::string name, kind;
    std::vector<AnimKey> keys;
    bool empty() const { return keys.empty(); }
};

bool loadAnimation(const std::string& path, Animation& out, std::string* error = nullptr);
AnimState evalAnimation(const Animation& a, float t);

// Normalised time of an animation window inside a clip of `clipUs`: endAnimation 0 runs over
// [startUs, startUs + durUs], 1 over [clipUs - startUs - durUs, clipUs - startUs]; clamped to 0…1.
float animationTime(int endAnimation, int64_t startUs, int64_t durUs, int64_t clipUs, int64_t posUs);

// Caption animation codes (1…N; 0 none), played in at the caption start over the given time:
//   1 fade, 2 slide from left, 3 slide from right, 4 slide from top, 5 slide from bottom,
//   6 zoom in (grows from nothing), 7 zoom out (shrinks from large), 8 typewriter reveal (left to
//   right), 9 rotate in, 10 pop (overshooting zoom), 11 rise (fade and move up), 12 wipe down reveal.
enum CaptionMotion : int { CaptionMotionCount = 13 };
const char* captionMotionName(int code);
AnimState captionAnimation(int code, float t);

} // namespace zvfx
