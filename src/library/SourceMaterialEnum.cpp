/*
 * Turns a numeric library kind into its folder name by indexing a fixed table, and gives an empty
 * string past the table's end.
 */
#include "library/SourceMaterialEnum.h"

QString SourceMaterialEnum::stringFromType(quint64 type) {
    static const char* const kFolders[] = {"local",  "opening",    "backdrop", "text",    "text",
                                           "text",   "effect",     "transition", "filter", "overlay",
                                           "sticker", "cloud_music", "audio",   "mediaAnimate"};
    return type < std::size(kFolders) ? QString::fromLatin1(kFolders[type]) : QString();
}
