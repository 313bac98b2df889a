#pragma once

#include "data/MaterialAliasModel.h"
#include "platform/Json.h"

#include <QString>

#include <memory>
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

// The extension lists the library, the media probe and the export dialog share. A name's
// extension matches a list when it has at least 2 characters and occurs anywhere in the list's
// text, ignoring case (so "mp2" matches through ".mp2v" as well).
extern const QString& PictureExtensions;
extern const QString& AudioExtensions;
extern const QString& VideoExtensions;
extern const QString& MediaExtensions;
// The text after the last "." of the name's last component (the whole name without a ".").
QString libraryExtensionOf(const QString& path);
bool libraryExtensionMatches(const QString& list, const QString& extension);

// One item of a material catalogue ("data" array of a "SaveList_%@.json") or of the user's
// local media. The catalogue's "id" is materialItemId; other keys keep their names.
class MaterialItemModel {
public:
    bool isSelected = false;
    QString materialItemId;
    QString category_id;
    QString update_time;
    QString file_thumb;
    QString file_thumb_gif;
    QString file_package; // address of the item's zip package or file, may be empty
    QString name;
    QString alias;
    std::shared_ptr<MaterialAliasModel> alias_list;
    QString category;
    QString file;         // address of the item's file; for music, the source of its cached name
    QString cover;
    int materialType = LibraryMaterialLocal;
    QString categoryName;
    QString toolName;
    QString materialItemPath;

    static const zv::json::Mapper<MaterialItemModel>& jsonMapper();

    // Stores the kind; a text item loaded under the "TextHead" or "TextEnd" tab becomes a text
    // head or text end item.
    void setMaterialType(int type);
    // The timeline's MaterialType for a library kind, on the main track (optType 0) or as
    // picture-in-picture (any other optType).
    quint64 switchMaterialTypeToTrackType(int type, int optType) const;
    // The name of the item's folder inside its catalogue folder.
    QString itemKey() const;

    // The records of the "data" array of a catalogue document; none when it has no such array.
    static std::vector<MaterialItemModel> itemsOfCatalogue(const zv::json::Json& catalogue);
};
