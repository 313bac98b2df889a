#pragma once

#include <QString>

// The catalogue folder of each library kind.
class SourceMaterialEnum {
public:
    // "local", "opening", "backdrop", "text" (3, 4 and 5), "effect", "transition", "filter",
    // "overlay", "sticker", "cloud_music", "audio", "mediaAnimate"; "" for any other value.
    static QString stringFromType(quint64 type);
};
