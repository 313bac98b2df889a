#pragma once

#include <QString>

// One item of a graphic pop-up menu: a titled row (with an optional application picture) or a separator.
class ZVGraphicModel {
public:
    ZVGraphicModel() = default;
    ZVGraphicModel(const QString& title, const QString& image = {}) : titleString(title), imageString(image) {}
    virtual ~ZVGraphicModel() = default;

    static ZVGraphicModel separator() {
        ZVGraphicModel m;
        m.isSplit = true;
        return m;
    }

    QString titleString;
    QString imageString; // name of an application picture
    bool isSplit = false;
    bool viewEnable = true;
};
