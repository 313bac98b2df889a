/*
 * Turns catalogue JSON into library items and decides what each becomes on the timeline. Records
 * pass through jsonMapper, which fills the fields directly; setMaterialType is the separate step
 * that refines a text item by its tab. switchMaterialTypeToTrackType works from the kind it is
 * given, not from the stored materialType, but reads materialItemPath for local media and filters,
 * so the path has to be set before it is called.
 */
#include "data/MaterialItemModel.h"

#include "data/CatalogueJsonText.h"
#include "data/MediaExtensions.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialModel.h"

// The library's names for the editor's one set of lists.
const QString& PictureExtensions = zv::media::pictureExtensions();
// Each reference binds to a list that its accessor function builds on the first call, so binding
// works in whatever order static objects are initialised.
const QString& AudioExtensions = zv::media::audioExtensions();
const QString& VideoExtensions = zv::media::videoExtensions();
const QString& MediaExtensions = zv::media::mediaExtensions();

// The last path component is cut out first, so that a dot in a folder name is not taken for the
// extension: "/v1.2/clip" gives "clip", not "2/clip". A name ending in a dot gives an empty
// string, which libraryExtensionMatches rejects.
QString libraryExtensionOf(const QString& path) {
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

bool libraryExtensionMatches(const QString& list, const QString& extension) {
    // Without the minimum length an empty extension would match every list, since any text
    // contains the empty string, and a single letter such as "m" would match as well.
    return extension.size() >= 2 && list.contains(extension, Qt::CaseInsensitive);
}

// toolName has to be set before this call. A text item whose toolName is still empty stays plain
// text, and setting the name afterwards does not change the kind.
void MaterialItemModel::setMaterialType(int type) {
    materialType = type;
    if (type != LibraryMaterialText || toolName.isEmpty()) {
        return;
    }
    // The tab is recognised by its translated title, so toolName must be in the language that
    // localizedString answers in at this moment.
    if (toolName == localizedString(QStringLiteral("TextHead"))) {
        materialType = LibraryMaterialTextHead;
    } else if (toolName == localizedString(QStringLiteral("TextEnd"))) {
        materialType = LibraryMaterialTextEnd;
    }
}

quint64 MaterialItemModel::switchMaterialTypeToTrackType(int type, int optType) const {
    const bool pip = optType != 0;
    switch (type) {
    case LibraryMaterialLocal: {
        // Later matches override earlier ones: "mp2" is video through ".mp2v", then audio.
        const QString extension = libraryExtensionOf(materialItemPath);
        // Stays the result when no list matches, for picture-in-picture as well. A "webp" file is
        // placed as video, since only the video list has that entry.
        quint64 result = MaterialTypeVideo;
        if (libraryExtensionMatches(VideoExtensions, extension)) {
            result = pip ? MaterialTypePIPVideo : MaterialTypeVideo;
        }
        if (libraryExtensionMatches(AudioExtensions, extension)) {
            result = MaterialTypeMusic;
        }
        if (libraryExtensionMatches(PictureExtensions, extension)) {
            result = pip ? MaterialTypePIPPhoto : MaterialTypePhoto;
        }
        return result;
    }
    case LibraryMaterialOpening:
        return pip ? MaterialTypePIPVideo : MaterialTypeVideo;
    case LibraryMaterialBackdrop:
        return pip ? MaterialTypePIPPhoto : MaterialTypePhoto;
    case LibraryMaterialText:
        return MaterialTypeText;
    case LibraryMaterialTextHead:
    case LibraryMaterialTextEnd:
        return MaterialTypeTitle;
    case LibraryMaterialEffect:
        return MaterialTypeEffect;
    case LibraryMaterialTransition:
        return MaterialTypeTransition;
    case LibraryMaterialFilter:
        // Items of the filter kind are told apart by folder: a path with "/effect/" anywhere in it
        // goes to the effect track type, and an empty path counts as a filter.
        return materialItemPath.contains(QStringLiteral("/effect/")) ? MaterialTypeEffect : MaterialTypeFilter;
    case LibraryMaterialOverlay:
        return MaterialTypeOverlay;
    case LibraryMaterialSticker:
        return pip ? MaterialTypePIPSticker : MaterialTypeSticker;
    case LibraryMaterialMusic:
    case LibraryMaterialSoundEffect:
        return MaterialTypeMusic;
    // Clip animations have no case of their own and end here, as do numbers outside the enum.
    default:
        return MaterialTypeVideo;
    }
}

// categoryName picks the form and must be set first. An effect "Glow" with category_id "12" gives
// "12_Glow"; an item "Glow" of another category, such as a sticker, gives just "Glow".
QString MaterialItemModel::itemKey() const {
    // Effects and clip animations reuse names across categories.
    return categoryName == QLatin1String("effect") || categoryName == QLatin1String("mediaAnimate")
               ? category_id + QLatin1Char('_') + name
               : name;
}

const zv::json::Mapper<MaterialItemModel>& MaterialItemModel::jsonMapper() {
    static const zv::json::Mapper<MaterialItemModel> mapper = [] {
        using zv::catalogue::addLooseText;
        zv::json::Mapper<MaterialItemModel> m;
        m.flag("isSelected", &MaterialItemModel::isSelected);
        // The loose fields accept 57 and "57" alike and hold "57" either way; an empty one is left
        // out when written. addLooseText is a free function, which is why the chained calls are
        // interrupted for it.
        addLooseText(m, "id", &MaterialItemModel::materialItemId);
        addLooseText(m, "category_id", &MaterialItemModel::category_id);
        addLooseText(m, "update_time", &MaterialItemModel::update_time);
        m.text("file_thumb", &MaterialItemModel::file_thumb)
            .text("file_thumb_gif", &MaterialItemModel::file_thumb_gif)
            .text("file_package", &MaterialItemModel::file_package)
            .text("name", &MaterialItemModel::name)
            .text("alias", &MaterialItemModel::alias)
            .record("alias_list", &MaterialItemModel::alias_list, MaterialAliasModel::jsonMapper());
        addLooseText(m, "category", &MaterialItemModel::category);
        m.text("file", &MaterialItemModel::file)
            .text("cover", &MaterialItemModel::cover)
            .text("categoryName", &MaterialItemModel::categoryName)
            .text("toolName", &MaterialItemModel::toolName)
            .number("materialType", &MaterialItemModel::materialType)
            .text("materialItemPath", &MaterialItemModel::materialItemPath);
        return m;
    }();
    return mapper;
}

// Entries that are not objects are skipped, so the result can be shorter than the array and its
// indexes need not line up with it.
std::vector<MaterialItemModel> MaterialItemModel::itemsOfCatalogue(const zv::json::Json& catalogue) {
    return zv::catalogue::recordsOfCatalogue<MaterialItemModel>(catalogue);
}
