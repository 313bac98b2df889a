/*
 * Lookup tables behind the clip editor's tabs: a tab number gives a translation key, a translated
 * title or a page identifier, and a clip kind gives the tabs to show. The functions share no
 * state. The editor takes a clip kind's list from here to fill its tab bar and page stack, and
 * names its pages by identifier.
 */
#include "editing/ZVEditEnum.h"

#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialModel.h"

namespace ZVEditEnum {

QString titleKeyFromTabItemType(quint64 type) {
    switch (type) {
    case EditTabItemTypeVideo:
    case EditTabItemTypePhoto:
    case EditTabItemTypePipVideo:
    case EditTabItemTypePipPhoto:
    case EditTabItemTypePipSticker:
        return QStringLiteral("VideoTrack");
    case EditTabItemTypePalette:
        return QStringLiteral("Palette");
    case EditTabItemTypeSkin:
        return QStringLiteral("Skin");
    case EditTabItemTypeBlend:
        return QStringLiteral("Blend");
    case EditTabItemTypeMask:
        return QStringLiteral("Mask");
    case EditTabItemTypeDynamicEffect:
    case EditTabItemTypeTextAnimation:
        return QStringLiteral("DynamicEffect");
    case EditTabItemTypeGreenScreen:
        return QStringLiteral("GreenScreenKeyer");
    case EditTabItemTypeAudio:
        return QStringLiteral("Audio");
    case EditTabItemTypeTextStyle:
        return QStringLiteral("TextStyle");
    default:
        return {};
    }
}

QString stringFromTabItemType(quint64 type) {
    const QString key = titleKeyFromTabItemType(type);
    return key.isEmpty() ? QString() : localizedString(key);
}

QString identifierFromTabItemType(quint64 type) {
    // The tab number is the index, so the order must follow EditTabItemType; the empty string at 2
    // keeps pipVideo at 3. The size check gives 13 and above an empty name instead of a read past
    // the end.
    static const char* const names[] = {"video",         "photo",       "",     "pipVideo", "pipPhoto",
                                        "pipSticker",    "palette",     "skin", "blend",    "mask",
                                        "dynamicEffect", "greenScreen", "audio"};
    return type < std::size(names) ? QString::fromLatin1(names[type]) : QString();
}

QList<quint64> tabListForMaterialType(quint64 materialType) {
    switch (materialType) {
    case MaterialTypeVideo:
    case MaterialTypeSticker:
        // The numbers are EditTabItemType values. The editor finds the selected tab by its
        // position here, so 10 at position 3 is the fourth segment.
        return {0, 6, 7, 10, 12};
    case MaterialTypePhoto:
        return {1, 6, 7, 10};
    // The chroma-key page (tab 11) is in no kind's list: it is built and handled but never shown.
    case MaterialTypePIPVideo:
        return {3, 6, 7, 8, 9, 10, 12};
    case MaterialTypePIPPhoto:
        return {4, 6, 7, 8, 9, 10};
    case MaterialTypePIPSticker:
        return {5, 6, 7, 8, 9, 10, 12};
    case MaterialTypeMusic:
    case MaterialTypeVoice:
        return {12};
    default:
        return {};
    }
}

} // namespace ZVEditEnum
