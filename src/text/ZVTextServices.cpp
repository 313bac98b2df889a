#include "text/ZVTextServices.h"

#include "data/ZVSubtitlePicture.h"
#include "text/ZVSubtitleToPicture.h"
#include "text/ZVVideoSubtitleView.h"

void ZVTextServices::install() {
    ZVSubtitlePictureRenderer r;
    r.convertSubtitleText = [](ZVSubtitleTextModel& piece, QSizeF size) {
        return ZVSubtitleToPicture::convertSubtitleText(piece, size);
    };
    r.convertSubtitleColor = [](ZVSubtitleColorModel& piece, QSizeF size) {
        return ZVSubtitleToPicture::convertSubtitleColor(piece, size);
    };
    r.convertSubtitleJsonToArray = [](const QString& path, QSizeF size) {
        return ZVSubtitleToPicture::convertSubtitleJsonToArray(path, size);
    };
    ZVSubtitlePicture::installRenderer(r);
    ZVVideoSubtitleView::install();
}
