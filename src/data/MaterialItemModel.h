#pragma once

#include "platform/Json.h"

#include <QString>

#include <vector>

// The kind of a media-library item.
enum LibraryMaterialType : int {
    LibraryMaterialLocal = 0,
    LibraryMaterialOpening = 1,
    LibraryMaterialBackdrop = 2,
    LibraryMaterialText = 3,
    LibraryMaterialTextHead = 4,
    LibraryMaterialTextEnd = 5,
    LibraryMaterialEffect = 6,
    LibraryMaterialTransition = 7,
    LibraryMaterialFilter = 8,
    LibraryMaterialOverlay = 9,
    LibraryMaterialSticker = 10,
    LibraryMaterialMusic = 11,
    LibraryMaterialSoundEffect = 12,
    LibraryMaterialClipAnimation = 13,
};

// One item of a material catalogue ("data" array of a "SaveList_%@.json"), as the
// data layer reads it. The catalogue's "id" is materialItemId; other keys keep their names.
class MaterialItemModel {
public:
    QString materialItemId;
    QString name;
    QString file;         // address of the item's file; for music, the source of its cached name
    QString file_package; // address of the item's zip package, may be empty
    QString file_thumb;
    QString update_time;
    QString categoryName;
    int materialType = LibraryMaterialLocal;
    QString materialItemPath;

    static const zv::json::Mapper<MaterialItemModel>& jsonMapper();

    // The records of the "data" array of a catalogue document; none when it has no such array.
    static std::vector<MaterialItemModel> itemsOfCatalogue(const zv::json::Json& catalogue);
};
