#pragma once

#include "rdve.h"

#include <cmath>

// Property helpers of the record classes: a getter named as the property and a setter.
// ZV_PROPERTY only stores; ZV_PROPERTY_RAISES also marks the open project changed after storing.
#define ZV_PROPERTY_WITH(Type, name, setter, init, afterStore)                                                         \
public:                                                                                                                \
    Type name() const {                                                                                                \
        return name##_;                                                                                                \
    }                                                                                                                  \
    void setter(Type value) {                                                                                          \
        name##_ = value;                                                                                               \
        afterStore;                                                                                                    \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type name##_ = init

#define ZV_PROPERTY(Type, name, setter, init) ZV_PROPERTY_WITH(Type, name, setter, init, (void)0)
#define ZV_PROPERTY_RAISES(Type, name, setter, init) ZV_PROPERTY_WITH(Type, name, setter, init, ZVMarkProjectChanged())

// Object-valued property passed by const reference.
#define ZV_PROPERTY_REF(Type, name, setter, ...)                                                                       \
public:                                                                                                                \
    const Type& name() const {                                                                                         \
        return name##_;                                                                                                \
    }                                                                                                                  \
    void setter(const Type& value) {                                                                                   \
        name##_ = value;                                                                                               \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type name##_ __VA_OPT__(= __VA_ARGS__)

inline SLIDE_RECT makeSlideRect(float left, float top, float right, float bottom) {
    SLIDE_RECT r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
}

inline bool operator==(const SLIDE_RECT& a, const SLIDE_RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const SLIDE_RECT& a, const SLIDE_RECT& b) {
    return !(a == b);
}

// A playback rate fit to divide by: zero, negative or non-finite rates count as 1.
inline double ZVSafeRate(double rate) {
    return (std::isfinite(rate) && rate > 0) ? rate : 1.0;
}

// Seconds to the engine's whole microseconds, truncated toward zero (non-finite gives 0).
inline int64_t ZVSecondsToMicroseconds(double seconds) {
    if (!std::isfinite(seconds)) {
        return 0;
    }
    const double us = seconds * 1000000.0;
    if (us >= 9.2e18) {
        return INT64_MAX;
    }
    if (us <= -9.2e18) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(us);
}

// Whole microseconds to the seconds that convert back to exactly them: k / 1e6 alone can truncate
// to k − 1, so a time read from a file or packed in microseconds would drift by one at each save.
inline double ZVMicrosecondsToSeconds(int64_t us) {
    double s = static_cast<double>(us) / 1e6;
    while (ZVSecondsToMicroseconds(s) < us) {
        s = std::nextafter(s, HUGE_VAL);
    }
    return s;
}
