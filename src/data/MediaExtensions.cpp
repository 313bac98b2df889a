/*
 * Holds the editor's extension lists, each built on first use and then shared by reference, and a
 * test for whole entries. The combined list is derived from the other three, so an extension added
 * to one of them appears there too.
 */
#include "data/MediaExtensions.h"

#include <QSet>

namespace zv::media {

const QString& pictureExtensions() {
    static const QString list = QStringLiteral(".jpg,.jpeg,.bmp,.png,.gif,.tiff");
    return list;
}

const QString& audioExtensions() {
    static const QString list = QStringLiteral(".mp3,.mp2,.wma,.m4a,.aac,.wav,.ogg,.rm");
    return list;
}

const QString& videoExtensions() {
    static const QString list = QStringLiteral(
        ".dts,.webm,.m1v,.m2t,.mp2v,.mpe,.mpv2,.ogm,.ogv,.vp6,.wm,.webp,.mtv,.mkv,.avi,.flv,.f4v,.mp4,.m4v,.wmv,.3gp,"
        ".3g2,.3gp2,.asf,.mov,.vob,.mpg,.rmvb,.ivr,.nut,.h261,.h264,.ram,.dat,.dv,.dif,.yuv,.qt,.mod,.tod,.mts,.ts,"
        ".m2ts,.tp,.trp,.m2p,.m2v,.mpv,.nsv,.divx");
    return list;
}

const QString& mediaExtensions() {
    static const QString list = [] {
        QString all = pictureExtensions() + QLatin1Char(',') + videoExtensions() + QLatin1Char(',') + audioExtensions();
        // Removes every dot but keeps the commas, so ".jpg,.jpeg" becomes "jpg,jpeg".
        return all.remove(QLatin1Char('.'));
    }();
    return list;
}

// Compares entry by entry, so "mp" is not found through ".mp4". An extension passed with its dot
// does not match.
bool isWholeEntryOf(const QString& list, const QString& extension) {
    if (extension.isEmpty()) {
        return false;
    }
    const QString entry = extension.toLower();
    for (QStringView e : QStringView(list).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Dropping the dot here lets the same test serve the dotted lists and the undotted
        // mediaExtensions.
        if (e.startsWith(QLatin1Char('.'))) {
            e = e.mid(1);
        }
        if (e.compare(entry, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace zv::media
