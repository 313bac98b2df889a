/*
 * Builds clip records from media files and takes single frames out of them. The file name alone
 * decides a file's kind, while the engine's probe gives its length, streams and size. Both record
 * builders start from newRecord, fill in what needs no probe, and return with just that much when
 * the probe fails. Each frame request ends in snapshotFrameOfMedia, which opens an engine
 * snapshot, reads one frame and closes it again. The extension lists, parsed at first use, are the
 * one thing kept between calls.
 */
#include "data/VEMediaHelper.h"

#include "data/EMBookmark.h"
#include "data/MediaExtensions.h"
#include "data/ZVFileManager.h"
#include "data/ZVTrackMaterialModel.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QSet>
#include <QStringList>

#include <cstring>
#include <new>
#include <vector>

namespace {

// The lists as the library writes them; an entry is a whole extension (".ext") or a whole
// file name ("config.json").
const QString kShaderList = QStringLiteral(".frag,config.json,");

// One parsed list. Entries are held in lower case because inList lowers the path's parts before
// looking them up, which makes matching case-insensitive.
struct KindList {
    QSet<QString> extensions; // lower case, without the dot
    QSet<QString> fileNames;  // lower case
};

// Empty pieces are dropped, so the trailing comma of kShaderList adds no entry: that list gives
// the extension "frag" and the file name "config.json".
KindList parseList(const QString& text) {
    KindList list;
    for (const QString& entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (entry.startsWith(QLatin1Char('.'))) {
            list.extensions.insert(entry.mid(1).toLower());
        } else {
            list.fileNames.insert(entry.toLower());
        }
    }
    return list;
}

// Picture, sound, video and shader lists, parsed once.
const KindList* kindLists() {
    // A function-local static is built once even when several threads arrive together, and the
    // sets are only read afterwards. The order here is the index the kind tests below use: 0
    // picture, 1 sound, 2 video, 3 shader.
    static const KindList lists[] = {parseList(zv::media::pictureExtensions()), parseList(zv::media::audioExtensions()),
                                     parseList(zv::media::videoExtensions()), parseList(kShaderList)};
    return lists;
}

// Splits on "/" only, so paths must use forward slashes; one ending in "/" gives an empty name.
QString lastComponent(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

// The text after the last "." of the file name, or the whole name when it has none.
QString extensionOf(const QString& path) {
    // The dot is searched in the file name, not the whole path, so a dotted folder is not taken
    // for an extension: "a.b/clip" gives "clip", and "x.tar.gz" gives "gz".
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

bool inList(const KindList& list, const QString& path) {
    const QString extension = extensionOf(path);
    // An empty path or a one-letter extension matches no list.
    if (extension.size() < 2) {
        return false;
    }
    return list.extensions.contains(extension.toLower()) || list.fileNames.contains(lastComponent(path).toLower());
}

double seconds(int64_t durationUs) {
    return double(durationUs) / 1000000.0;
}

// Left time 0 and right time equal to the total make a new record span its whole length, in
// seconds.
void setTimes(ZVTrackMaterialModel& record, double total) {
    record.setMediaLeftTime(0);
    record.setMediaRightTime(total);
    record.setMediaTotalTime(total);
}

std::shared_ptr<ZVTrackMaterialModel> newRecord(const QString& path) {
    EMBookmark::defaultShareBookmark().BookmarkStartAccessingSecurityScopedResourceWithFilePath(path);
    auto record = std::make_shared<ZVTrackMaterialModel>();
    record->setFilePath(path);
    record->setZoom(0);
    record->setVolume(100);
    return record;
}

QSizeF sizeOf(const RDVE_VIDEO_INFO& video) {
    return QSizeF(video.width, video.height);
}

} // namespace

bool VEMediaHelper::isPictureFile(const QString& path) {
    return inList(kindLists()[0], path);
}
bool VEMediaHelper::isSoundFile(const QString& path) {
    return inList(kindLists()[1], path);
}
bool VEMediaHelper::isVideoFile(const QString& path) {
    return inList(kindLists()[2], path);
}
bool VEMediaHelper::isShaderFile(const QString& path) {
    return inList(kindLists()[3], path);
}

// The three outputs are cleared before anything can fail, so callers may pass uninitialised
// structs and still read zeros after an empty path.
bool VEMediaHelper::probeMedia(const QString& path, int64_t* durationUs, RDVE_AUDIO_INFO* audio,
                               RDVE_VIDEO_INFO* video) {
    *durationUs = 0;
    std::memset(audio, 0, sizeof(*audio));
    std::memset(video, 0, sizeof(*video));
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray utf8 = path.toUtf8();
    const bool ok = rdVEGetMediaInfoLite(utf8.constData(), durationUs, audio, video) > 0;
    // The codec names are read as C strings: never trust them to be terminated.
    audio->codecName[sizeof(audio->codecName) - 1] = '\0';
    video->codecName[sizeof(video->codecName) - 1] = '\0';
    return ok;
}

std::shared_ptr<ZVTrackMaterialModel> VEMediaHelper::getLocalMediaInfo(const QString& path, bool makeCover) {
    auto record = newRecord(path);
    record->setName(lastComponent(path));
    const QFileInfo info(path); // follows links
    record->setFileSize(info.exists() ? quint64(info.size()) : 0);

    int64_t durationUs = 0;
    RDVE_AUDIO_INFO audio;
    RDVE_VIDEO_INFO video;
    if (!probeMedia(path, &durationUs, &audio, &video)) {
        return record;
    }
    ZVFileManager& files = ZVFileManager::sharedManager();
    // A cover made earlier is looked up first; when one is found, no branch below decodes a frame.
    QString cover = files.readThumbFromLocal(path);
    const double duration = seconds(durationUs);

    // The three tests are independent; a later kind's cover and times win.
    if (isPictureFile(path)) {
        record->setIsImage(true);
        if (cover.isEmpty()) {
            cover = files.readThumbFromLocal(path, ZVFileManager::LocalThumbPicture);
        }
        record->setCover(cover);
        // A still has no playing time of its own, so it gets 5 seconds whatever the probe
        // reported.
        setTimes(*record, 5);
    }
    if (isSoundFile(path)) {
        record->setIsAudio(true);
        record->setCover(cover);
        if (cover.isEmpty() && video.width > 0) { // embedded artwork
            const QImage thumb = firstFrameOfMedia(path, sizeOf(video), 300);
            // The record keeps the small copy, while the cover file saved next gets the picture of
            // up to 300 pixels in height.
            record->setThumImage(recordThumb(thumb));
            cover = files.saveThumbImageToLocal(thumb, path);
            record->setCover(cover);
        }
        setTimes(*record, duration);
    }
    record->setAudioEncoder(QString::fromUtf8(audio.codecName));
    record->setNChannels(audio.channels);
    record->setAudioBitRate(float(audio.bitRate));
    record->setVideoEncoder(QString::fromUtf8(video.codecName));
    record->setVideoBitRate(video.bitRate);
    record->setFrameRate(float(video.fps));
    if (isVideoFile(path)) {
        record->setIsVideo(true);
        if (cover.isEmpty() && makeCover) {
            const QImage thumb = firstFrameOfMedia(path, sizeOf(video), 600);
            record->setThumImage(recordThumb(thumb));
            record->setCover(files.saveThumbImageToLocal(thumb, path));
        }
        // Asked for again because `cover` was read before the save above and would not name a file
        // written just now.
        record->setCover(makeCover ? files.readThumbFromLocal(path, ZVFileManager::LocalThumbVideo)
                                   : files.readThumbFromLocal(path));
        setTimes(*record, duration);
    }
    record->setHasAudioTrack(audio.channels > 0);
    record->setVideoAspect(float(video.dar));
    record->setWidth(video.width);
    record->setHeight(video.height);
    return record;
}

std::shared_ptr<ZVTrackMaterialModel> VEMediaHelper::getNetworkMediaInfo(const QString& path) {
    auto record = newRecord(path);
    const QString thumb = ZVFileManager::sharedManager().readThumbImageOfMaterial(path);
    // The name is cut at its first dot, not the last: "snow.v2.mp4" becomes "snow".
    record->setName(lastComponent(path).section(QLatin1Char('.'), 0, 0));

    // `probed` is the file the engine opens, while `path` goes on deciding the kind. They differ
    // only for shader files.
    QString probed = path;
    if (isShaderFile(path)) {
        // A shader or configuration file has no picture of its own: its thumbnail gives the size.
        record->setIsImage(false);
        record->setIsAudio(false);
        record->setCover(thumb);
        setTimes(*record, 5);
        // Without a thumbnail there is nothing to probe, so the record goes back with 5 seconds
        // and no size.
        if (thumb.isEmpty()) {
            return record;
        }
        probed = thumb;
    }
    int64_t durationUs = 0;
    RDVE_AUDIO_INFO audio;
    RDVE_VIDEO_INFO video;
    if (!probeMedia(probed, &durationUs, &audio, &video)) {
        return record;
    }
    const double duration = seconds(durationUs);
    // A path on none of the three lists leaves all these flags false but still gets its size,
    // aspect and sound flag at the end.
    record->setIsImage(false);
    record->setIsAudio(false);
    record->setIsVideo(false);
    if (isPictureFile(path)) {
        record->setIsImage(true);
        record->setCover(probed);
        setTimes(*record, 5);
    }
    if (isSoundFile(path)) {
        record->setIsAudio(true);
        record->setCover(thumb);
        if (video.width > 0) {
            record->setThumImage(recordThumb(firstFrameOfMedia(probed, sizeOf(video), 300)));
        }
        setTimes(*record, duration);
    }
    if (isVideoFile(path)) {
        record->setIsVideo(true);
        record->setCover(thumb);
        // Decoded on each call, whether or not `thumb` exists, and put only in the record: unlike
        // the local builder, this one saves no cover file.
        record->setThumImage(recordThumb(firstFrameOfMedia(probed, sizeOf(video), 300)));
        setTimes(*record, duration);
    }
    record->setHasAudioTrack(audio.channels > 0);
    record->setVideoAspect(float(video.dar));
    record->setWidth(video.width);
    record->setHeight(video.height);
    return record;
}

// Only the height is tested, and the width follows the aspect ratio: 600 × 300 becomes 192 × 96. A
// null picture has height 0 and so comes back as it is.
QImage VEMediaHelper::recordThumb(const QImage& picture) {
    if (picture.height() <= kRecordThumbHeight) {
        return picture;
    }
    return picture.scaledToHeight(kRecordThumbHeight, Qt::SmoothTransformation);
}

QImage VEMediaHelper::firstFrameOfMedia(const QString& path, QSizeF mediaSize, double thumbHeight) {
    return snapshotFrameOfMedia(path, 1, mediaSize, thumbHeight);
}

// Gives a null image when the size is under one pixel, the file cannot be opened, memory runs out
// or the frame cannot be read. Once the snapshot is open, each way out has to close it.
QImage VEMediaHelper::snapshotFrameOfMedia(const QString& path, int64_t mediaTimeUs, QSizeF mediaSize,
                                           double thumbHeight) {
    double w = mediaSize.width();
    double h = mediaSize.height();
    if (h > thumbHeight) { // scaled down to the height, never up
        // The width goes first because it needs the old height: 1920 × 1080 at a thumbHeight of
        // 300 gives 533.3 × 300, cut to 533 × 300 below.
        w = w / h * thumbHeight;
        h = thumbHeight;
    }
    // Written as a negated test so that a NaN size is refused too. A very narrow picture can also
    // end here: 1 × 1000 at 300 gives a width of 0.3.
    if (!(w >= 1 && h >= 1)) {
        return {};
    }
    const int width = int(w);
    const int height = int(h);
    const QByteArray utf8 = path.toUtf8();
    RDVE_SNAPSHOT snapshot = rdVEMediaSnapshotOpen(utf8.constData());
    if (!snapshot) {
        return {};
    }
    std::vector<uint8_t> buffer;
    try {
        // Four bytes a pixel; the casts come before the multiplication so that the product is not
        // worked out in int.
        buffer.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        rdVEMediaSnapshotClose(snapshot);
        return {};
    }
    if (rdVEMediaSnapshotBGRA(snapshot, 1, mediaTimeUs, width, height, buffer.data()) <= 0) {
        rdVEMediaSnapshotClose(snapshot);
        return {};
    }
    rdVEMediaSnapshotClose(snapshot);
    // BGRA bytes are ARGB32 words on this little-endian platform; copy() detaches from the buffer.
    return QImage(buffer.data(), width, height, width * 4, QImage::Format_ARGB32).copy();
}

QByteArray VEMediaHelper::BGRASaveImgFile(int width, int height, uint8_t* buffer) {
    if (!buffer || width <= 0 || height <= 0) {
        return {};
    }
    const size_t pixels = size_t(width) * size_t(height);
    // Bytes 0 and 2 of each pixel trade places, so B,G,R,A becomes the R,G,B,A order that
    // Format_RGBA8888 reads. The caller's buffer stays swapped; a second call with it would
    // exchange red and blue.
    for (size_t i = 0; i < pixels; ++i) {
        std::swap(buffer[i * 4], buffer[i * 4 + 2]);
    }
    // The image wraps the buffer without copying, so the buffer must stay alive and unchanged
    // until the writer is done.
    const QImage image(buffer, width, height, width * 4, QImage::Format_RGBA8888);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    writer.setQuality(100); // no compression effort: speed over size
    if (!writer.write(image)) {
        return {};
    }
    return png;
}

QImage VEMediaHelper::fullFrameOfMedia(const QString& path, int64_t timeUs) {
    int64_t durationUs = 0;
    RDVE_AUDIO_INFO audio;
    RDVE_VIDEO_INFO video;
    if (!probeMedia(path, &durationUs, &audio, &video) || video.width <= 0 || video.height <= 0) {
        return {};
    }
    // Passing the video's own height as the limit means nothing is scaled.
    return snapshotFrameOfMedia(path, timeUs, sizeOf(video), video.height);
}

QImage VEMediaHelper::artworkOfMedia(const QString& path) {
    return fullFrameOfMedia(path, 0);
}
