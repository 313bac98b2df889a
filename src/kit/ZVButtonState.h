#pragma once

// State of the kit's styled buttons. State 3 is sticky: pointer events never leave it, only the owner does.
enum ButtonState : unsigned {
    ButtonStateNormal = 0,
    ButtonStateHover = 1,
    ButtonStateHighlight = 2,
    ButtonStateSelected = 3,
};

// Margins inside a frame: top, left, bottom, right.
struct ZVEdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const ZVEdgeInsets&) const = default;
};
