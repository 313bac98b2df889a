#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The kind of a clip-editor tab (0-12) or of a text side panel tab (13, 14).
enum EditTabItemType : quint64 {
    EditTabItemTypeVideo = 0,
    EditTabItemTypePhoto = 1,
    EditTabItemTypeSticker = 2, // no page of its own
    EditTabItemTypePipVideo = 3,
    EditTabItemTypePipPhoto = 4,
    EditTabItemTypePipSticker = 5,
    EditTabItemTypePalette = 6,
    EditTabItemTypeSkin = 7,
    EditTabItemTypeBlend = 8,
    EditTabItemTypeMask = 9,
    EditTabItemTypeDynamicEffect = 10,
    EditTabItemTypeGreenScreen = 11,
    EditTabItemTypeAudio = 12,
    EditTabItemTypeTextStyle = 13,
    EditTabItemTypeTextAnimation = 14,
};

namespace ZVEditEnum {

// The tab's localised title; empty for 2 and for values above 14.
QString stringFromTabItemType(quint64 type);
// Its localisation key (empty where the title is empty).
QString titleKeyFromTabItemType(quint64 type);
// The identifier of the tab's page item; empty for 2 and for the text side panel's tabs.
QString identifierFromTabItemType(quint64 type);
// The clip editor's tabs for a clip kind (MaterialType), in display order; empty for kinds without
// pages (and for text clips, whose editor shows the text page instead).
QList<quint64> tabListForMaterialType(quint64 materialType);

} // namespace ZVEditEnum
