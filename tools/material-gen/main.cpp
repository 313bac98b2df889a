// zv-material-gen: writes the editor's built-in material catalogue ("Materials.bundle") and the
// content of the material server (music, sound effects and material packages) from code, so that the repository
// holds no generated media. Pictures are drawn with Qt; clips and sounds are encoded with the
// engine's encoder (H.264/AAC in MP4, MP3); stickers and overlays, which are laid over the
// picture beneath, as VP9 with alpha in WebM. What it makes depends only on this program.
//
//   zv-material-gen <animations folder> <output folder>
//   -> <output>/Materials.bundle, <output>/MaterialServer
#include "rdve.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QThread>
#include <QtMath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <zip.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Sample rate of both the generated sound and the encoded files, so nothing is resampled; encode()
// also divides by it to turn a sample index into seconds.
constexpr int kRate = 44100;
using Draw = std::function<void(QPainter&, int w, int h, double t)>;
using Sound = std::function<float(double t, int channel)>;

// Prints the reason and returns false, so that callers can end with "return fail(...)" or hang it
// on a check with "||".
bool fail(const QString& what) {
    std::fprintf(stderr, "zv-material-gen: %s\n", qPrintable(what));
    return false;
}

// Takes an array or an object, the two things a JSON document can hold at its top; a value of
// another type would be written as an empty object. The folder must exist already, since opening a
// file doesn't create it.
bool writeJson(const QString& path, const QJsonValue& value) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return fail("cannot write " + path);
    }
    const QByteArray bytes = value.isArray() ? QJsonDocument(value.toArray()).toJson()
                                             : QJsonDocument(value.toObject()).toJson();
    return f.write(bytes) == bytes.size();
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size()) ||
           fail("cannot write " + path);
}

// The picture at time t on black, or on a transparent canvas (premultiplied, as Qt paints best).
QImage render(int w, int h, double t, const Draw& draw, bool transparent = false) {
    // The opaque form has an alpha channel too, but it starts filled with solid black, so whatever
    // a Draw leaves unpainted stays black.
    QImage image(w, h, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    image.fill(transparent ? Qt::transparent : Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Each picture gets a new painter, so a transform, pen or opacity that a Draw leaves behind
    // can't reach the next frame. The spinning stickers rely on this: they translate and rotate
    // without restoring.
    draw(p, w, h, t);
    // The painter has to let go of the image before the image is handed out.
    p.end();
    return image;
}

// JPEG at the given quality; PNG at Qt's default compression (its "quality" runs the other way).
bool saveImage(const QImage& image, const QString& path, int quality = 90) {
    // The suffix decides both here and inside QImage::save, which gets no format name; ".jpg" and
    // ".jpeg" therefore both end as JPEG with the given quality.
    const bool png = path.endsWith(QLatin1String(".png"));
    return image.save(path, nullptr, png ? -1 : quality) || fail("cannot write " + path);
}

// The picture on a transparent canvas, its colours not premultiplied (as video carries them).
QImage renderTransparent(int w, int h, double t, const Draw& draw) {
    // RGBA8888 fixes the byte order as R, G, B, A on every machine, which is what the scaler in
    // encodeWithAlpha is told to expect.
    return render(w, h, t, draw, true).convertToFormat(QImage::Format_RGBA8888);
}

// VP9 with an alpha plane in WebM, as the engine decodes stickers and overlays: the picture
// beneath shows wherever nothing was drawn.
bool encodeWithAlpha(const QString& path, int w, int h, int fps, double seconds, const Draw& draw) {
    // Asked for by name because the options set further down (crf, deadline, cpu-used) are
    // libvpx's own and another VP9 encoder need not know them.
    const AVCodec* codec = avcodec_find_encoder_by_name("libvpx-vp9");
    if (!codec) {
        return fail("no VP9 encoder");
    }
    // Kept in a variable because the raw pointer is used twice, here and when the file is opened;
    // a temporary would be gone by then.
    const QByteArray target = QFile::encodeName(path);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "webm", target.constData()) < 0 || !out) {
        return fail("cannot make " + path);
    }
    // Frees the muxer on every return from here on. The file handle is null until avio_open
    // succeeds, hence the check. The encoder's guard is declared later and so runs first, before
    // the muxer goes away.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> outGuard(out, [](AVFormatContext* c) {
        if (c->pb) {
            avio_closep(&c->pb);
        }
        avformat_free_context(c);
    });
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> encGuard(
        enc, [](AVCodecContext* c) { avcodec_free_context(&c); });
    enc->width = w;
    enc->height = h;
    // One tick is one frame, which lets the loop below use the plain frame index as the timestamp.
    enc->time_base = AVRational{1, fps};
    enc->framerate = AVRational{fps, 1};
    enc->pix_fmt = AV_PIX_FMT_YUVA420P;
    // At most one second between key frames, so a seek in a sticker or overlay has little to
    // decode: 25 frames at 25 fps.
    enc->gop_size = fps;
    enc->bit_rate = 0; // constant quality
    // These four tags only describe the pixels. They must agree with the conversion set up below,
    // which produces BT.709 in limited range; changing one side alone would shift the colours on
    // playback.
    enc->colorspace = AVCOL_SPC_BT709;
    enc->color_primaries = AVCOL_PRI_BT709;
    enc->color_trc = AVCOL_TRC_BT709;
    enc->color_range = AVCOL_RANGE_MPEG;
    // Some containers store the codec's headers once for the whole file instead of in the packets.
    // The encoder has to know before it is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // The quality level (lower is better) acts as a constant quality only while bit_rate is 0.
    // Like the two options after it, it must be set before avcodec_open2, which reads them.
    av_opt_set_int(enc->priv_data, "crf", 24, 0);
    av_opt_set(enc->priv_data, "deadline", "good", 0);
    av_opt_set_int(enc->priv_data, "cpu-used", 5, 0);
    AVStream* stream = avformat_new_stream(out, nullptr);
    if (!stream || avcodec_open2(enc, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, enc) < 0) {
        return fail("cannot encode " + path);
    }
    // Only a wish: the muxer may choose its own time base when it writes the header, so packets
    // are rescaled from the encoder's base to the stream's before they are written. Frame 1 at 25
    // fps becomes 40 in a millisecond base.
    stream->time_base = enc->time_base;
    // WebM keeps the alpha picture beside the colour picture, and this tag announces it to the
    // reader. It has to be set before the header is written.
    av_dict_set(&stream->metadata, "alpha_mode", "1", 0);
    if (avio_open(&out->pb, target.constData(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0) {
        return fail("cannot write " + path);
    }
    // From here on nothing returns early: failures only clear ok, and control runs down to the
    // common exit that frees the scaler, packet and frame, which have no guards.
    SwsContext* sws =
        sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_YUVA420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = sws && frame && packet;
    if (ok) {
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        int* inv = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        // The current settings are read just to hand brightness, contrast and saturation back
        // unchanged. The call after it replaces the rest: BT.709 matrices, full range (1) for the
        // RGB source and limited range (0) for the video.
        sws_getColorspaceDetails(sws, &inv, &srcRange, &table, &dstRange, &brightness, &contrast, &saturation);
        sws_setColorspaceDetails(sws, coefficients, 1, coefficients, 0, brightness, contrast, saturation);
        frame->format = AV_PIX_FMT_YUVA420P;
        frame->width = w;
        frame->height = h;
        // Allocates the planes from the format and size set just above, so those three fields must
        // come first.
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    // Gives the encoder one frame, or null to say that no more will come, and writes every packet
    // that is ready. A frame may yield no packet at once, because the encoder looks ahead; the
    // flushing call brings out what it still holds.
    const auto drain = [&](bool flushing) {
        if (avcodec_send_frame(enc, flushing ? nullptr : frame) < 0) {
            return false;
        }
        while (avcodec_receive_packet(enc, packet) >= 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // serves the next round.
            if (av_interleaved_write_frame(out, packet) < 0) {
                return false;
            }
        }
        return true;
    };
    // Rounded rather than cut, so that a product a hair below a whole number doesn't lose a frame:
    // 3.0 s × 25 gives 75 frames, numbered 0 to 74.
    const int count = int(std::lround(seconds * fps));
    for (int i = 0; ok && i < count; ++i) {
        const QImage picture = renderTransparent(w, h, double(i) / fps, draw);
        // Packed RGBA is a single plane. The pointer leads into the picture, which lives until the
        // end of this round and so outlasts the scaling.
        const uint8_t* planes[1] = {picture.constBits()};
        const int strides[1] = {int(picture.bytesPerLine())};
        // The encoder may still hold the buffer of an earlier frame; this gives the frame a buffer
        // of its own in that case, so the scaler doesn't overwrite a picture waiting to be
        // encoded.
        ok = av_frame_make_writable(frame) >= 0 &&
             sws_scale(sws, planes, strides, 0, h, frame->data, frame->linesize) == h;
        frame->pts = i;
        ok = ok && drain(false);
    }
    // The held-back packets must be in the file before the trailer closes it. After a failure both
    // steps are skipped.
    ok = ok && drain(true) && av_write_trailer(out) == 0;
    // All three calls accept null, so this also serves a run in which one of the allocations
    // failed.
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(sws);
    return ok || fail("cannot encode " + path);
}

// Scales the picture until it covers 160 × 90 and cuts the surplus off at the right and bottom.
// The pictures passed in here are 16:9, such as 640 × 360, so for them nothing is cut.
bool saveThumb(const QImage& image, const QString& path) {
    return saveImage(image.scaled(160, 90, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                         .copy(0, 0, 160, 90),
                     path, 85);
}

// Pushes pictures and sound through the engine's encoder: MP4 (H.264 + AAC) when a picture
// size is given, MP3 otherwise.
bool encode(const QString& path, int w, int h, int fps, double seconds, const Draw& draw, const Sound& sound) {
    // The handle has no guard, so every way out after this point closes it by hand. Pictures and
    // sound are pushed in turn, step by step, then both streams are ended and the encoder is
    // polled until it reports the end.
    APIENC_HANDLE enc = apiEncoderCreate();
    if (!enc) {
        return fail("no encoder");
    }
    const QByteArray target = QFile::encodeName(path);
    apiEncoderSetOutputPath(enc, target.constData());
    apiEncoderSetAudioSrcContext(enc, 2, kRate, 3);
    apiEncoderSetAudioEncodeContext(enc, 2, kRate);
    apiEncoderSetAudioBitrate(enc, 12800);
    // Callers that want sound alone pass 0 for width, height and fps. The frame rate is then never
    // used as a divisor, since each use of it below depends on this flag.
    const bool video = w > 0;
    if (video) {
        apiEncoderSetImageSize(enc, w, h);
        apiEncoderSetImageFormat(enc, 1000);
        apiEncoderSetFps(enc, float(fps));
        apiEncoderSetVideoBitrate(enc, 1500000);
    }
    if (apiEncoderEncode(enc) != 1) {
        apiEncoderClose(enc);
        return fail("cannot encode " + path);
    }
    // A step is one frame of video, or a tenth of a second of sound alone. Sound is rounded up to
    // whole tenths, so 1.2 s takes 12 steps and a length of 1.25 s would take 13.
    const int steps = video ? int(std::lround(seconds * fps)) : int(std::ceil(seconds * 10));
    // Whole-number division: at 25 fps a step is exactly 1764 samples. A rate that doesn't divide
    // 44100 would drop a fraction in each step, and the sound would end slightly before the
    // picture.
    const int samplesPerStep = video ? kRate / fps : kRate / 10;
    // Two channels interleaved, left and right in turn, hence twice the samples; the buffer is
    // filled anew in each step.
    std::vector<float> pcm(size_t(samplesPerStep) * 2);
    bool ok = true;
    for (int i = 0; i < steps && ok; ++i) {
        if (video) {
            const QImage frame = render(w, h, double(i) / fps, draw);
            // The time is in milliseconds, multiplied before dividing so that rounding doesn't add
            // up: frame 1 is at 40, frame 74 at 2960.
            ok = apiEncoderPushVideo(enc, frame.constBits(), int64_t(i) * 1000 / fps) == 1;
        }
        for (int s = 0; s < samplesPerStep; ++s) {
            // Time is counted from the start of the file, not of the step, so a wave runs on
            // without a click where two steps meet.
            const double t = double(i * samplesPerStep + s) / kRate;
            for (int c = 0; c < 2; ++c) {
                // An empty sound function gives silence. The clamp holds sums of several voices
                // within the range of a float sample.
                pcm[size_t(s) * 2 + c] = sound ? std::clamp(sound(t, c), -1.0f, 1.0f) : 0.0f;
            }
        }
        // The size is in bytes: 1764 samples × 2 channels × 4 bytes = 14112 for a video step.
        APIENC_AUDIO_PACKET packet{reinterpret_cast<const uint8_t*>(pcm.data()), int32_t(pcm.size() * sizeof(float)), 0};
        ok = ok && apiEncoderPushAudio(enc, &packet) == 1;
    }
    // The streams are ended even when a push has failed; the loop has stopped by then and ok
    // remembers the failure.
    if (video) {
        apiEncodePushVideoTrailer(enc);
    }
    apiEncodePushAudioTrailer(enc);
    // The encoder finishes on its own time, so this waits up to 500 rounds of 10 ms, about five
    // seconds, and leaves early on any answer other than 0.
    for (int i = 0; i < 500 && apiEncodeIsDone(enc) == 0; ++i) {
        QThread::msleep(10);
    }
    // Only 1 counts as success; 0 after the last round means time ran out.
    ok = ok && apiEncodeIsDone(enc) == 1;
    apiEncoderClose(enc);
    return ok || fail("encoding failed: " + path);
}

// Display names by language. The Chinese text is used for both the zh-CN and the zh-TW entry.
QJsonObject alias(const QString& en, const QString& zh) {
    return QJsonObject{{"en-US", en}, {"zh-CN", zh}, {"zh-TW", zh}};
}

// One catalogue folder of the bundle: its categories (the first is "all") and items.
struct Catalogue {
    // Besides naming the folder, this decides how item keys are formed (keyOf) and how packages
    // are laid out (packagedItem), so a renamed catalogue may change both.
    QString folder;
    QDir dir;
    QJsonArray categories;
    // Items by category id. List 1 gets every item, the others their own; a category without items
    // gets no list and so no SaveList file.
    QMap<int, QJsonArray> lists;

    // Makes the folder at once, so that items can be added straight away. Category 1 is the root
    // with parent 0, and category() hangs all later ones under it. Ids are strings while parents
    // are numbers.
    Catalogue(const QString& bundle, const QString& name) : folder(name), dir(bundle + "/" + name) {
        dir.mkpath(".");
        categories.append(QJsonObject{{"id", "1"}, {"name", "All"}, {"pid", 0}, {"update_time", "1"},
                                      {"alias_list", alias("All", "全部")}});
    }
    void category(int id, const QString& en, const QString& zh) {
        categories.append(QJsonObject{{"id", QString::number(id)}, {"name", en}, {"pid", 1}, {"update_time", "1"},
                                      {"alias_list", alias(en, zh)}});
    }
    // The item's folder, made now; the item key is its name, or "category_name" for effects and
    // clip animations. A packaged item's folder holds only its thumbnail: the library fetches its
    // files from the material server at `package`, a path on the server.
    QString item(int categoryId, const QString& name, const QString& en, const QString& zh,
                 const QString& package = {}) {
        // Adds the record to the lists in memory only; they reach the disk when write() is called,
        // after the last item.
        const QString key = keyOf(categoryId, name);
        // The id is the item's place in the list of all items, starting at 1, so the order of the
        // calls fixes the ids. Putting a new item in the middle renumbers those after it.
        QJsonObject record{{"id", QString::number(lists[1].size() + 1)},
                           {"category_id", QString::number(categoryId)},
                           {"name", name},
                           {"update_time", "1"},
                           {"alias_list", alias(en, zh)}};
        if (!package.isEmpty()) {
            record["file_package"] = package;
        }
        lists[1].append(record);
        // An item filed directly under category 1 is already in that list and must not appear
        // twice.
        if (categoryId != 1) {
            lists[categoryId].append(record);
        }
        // Saving a picture or clip doesn't create folders, so callers must call item() before they
        // write into the path it returns.
        dir.mkpath(key);
        return dir.filePath(key);
    }
    // An effect "vintage" in category 2 gets the key "2_vintage", a filter "warm" just "warm".
    // Without the prefix, names must differ across the whole catalogue, or two items would share a
    // folder.
    QString keyOf(int categoryId, const QString& name) const {
        return folder == "effect" || folder == "mediaAnimate" ? QString::number(categoryId) + "_" + name : name;
    }
    // An item served as a zip package: `files` (relative path -> bytes) go into
    // <server>/files/packages/<catalogue>/<key>.zip, under one top folder named like the key except
    // for the kinds whose packages hold the item's files directly (transitions, effects, clip
    // animations). Returns the item's folder in the bundle, for its thumbnail.
    QString packagedItem(int categoryId, const QString& name, const QString& en, const QString& zh,
                         const QMap<QString, QByteArray>& files, bool* ok);
    // Call this last: it saves category.json and one list per category as they stand. After a
    // failed write the remaining lists are skipped.
    bool write() const {
        bool ok = writeJson(dir.filePath("category.json"), QJsonObject{{"data", categories}});
        for (auto it = lists.begin(); it != lists.end(); ++it) {
            ok = ok && writeJson(dir.filePath(QString("SaveList_%1.json").arg(it.key())), QJsonObject{{"data", it.value()}});
        }
        return ok;
    }
};

// The material server's content folder, where packages are written.
QString& serverRoot() {
    // One value for the whole run. main sets it before the first catalogue is made, and
    // packagedItem reads it for each package.
    static QString root;
    return root;
}

// A zip of the entries (name -> bytes), with a fixed time so that the same entries give the same file.
bool writeZip(const QString& path, const QMap<QString, QByteArray>& entries) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        return fail("cannot write " + path);
    }
    bool ok = true;
    for (auto it = entries.begin(); ok && it != entries.end(); ++it) {
        // The 0 tells libzip not to take over the bytes. It reads them only when the archive is
        // closed, so the entries must stay alive and unchanged until then, which the caller's map
        // ensures.
        zip_source_t* source = zip_source_buffer(archive, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, it.key().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // After a successful add the archive owns the source; after a failed one it is still
            // ours to free. Freeing null does nothing.
            zip_source_free(source);
            ok = false;
        } else {
            zip_file_set_mtime(archive, zip_uint64_t(index), 1700000000, 0);
        }
    }
    if (!ok) {
        // Drops the archive without writing a file, where zip_close would write the entries added
        // so far.
        zip_discard(archive);
        return fail("cannot add to " + path);
    }
    // The archive is written to disk only here, so a full disk or an unwritable folder shows up
    // now rather than when entries are added.
    return zip_close(archive) == 0 || fail("cannot close " + path);
}

QString Catalogue::packagedItem(int categoryId, const QString& name, const QString& en, const QString& zh,
                                const QMap<QString, QByteArray>& files, bool* ok) {
    // For example, the text "banner" is served as /files/packages/text/banner.zip holding
    // banner/config.json, while the effect "sepia" in category 2 is served as
    // /files/packages/effect/2_sepia.zip holding config.json at its root.
    const QString key = keyOf(categoryId, name);
    const QString served = QString("/files/packages/%1/%2.zip").arg(folder, key);
    const bool flat = folder == "transition" || folder == "effect" || folder == "mediaAnimate";
    QMap<QString, QByteArray> entries;
    for (auto it = files.begin(); it != files.end(); ++it) {
        entries.insert(flat ? it.key() : key + "/" + it.key(), it.value());
    }
    // The zip library doesn't make folders, so the target folder must exist before the archive is
    // written.
    QDir(serverRoot()).mkpath("files/packages/" + folder);
    *ok = *ok && writeZip(serverRoot() + served, entries);
    // The record and the bundle folder are made even if the package failed, so the caller always
    // gets a usable path. The failure travels in ok, which callers check before they save the
    // thumbnail and the lists.
    return item(categoryId, name, en, zh, served);
}

// Gives the bytes of an image file without touching the disk, for use as a package entry. A
// quality of -1 means Qt's default for the format.
QByteArray encodedImage(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// Wraps the hue into 0 to 1, as fromHsvF demands, so callers can let it drift freely: 1.2 becomes
// 0.2, and −0.1 becomes 0.9. The inner 1.0 is added because fmod keeps the sign of a negative
// value.
QColor hsv(double h, double s, double v) {
    return QColor::fromHsvF(std::fmod(std::fmod(h, 1.0) + 1.0, 1.0), s, v);
}

// Leaves its font and pen set on the painter, so shapes drawn afterwards need a pen of their own.
void centredText(QPainter& p, const QRectF& box, const QString& text, double pixelSize, const QColor& colour,
                 bool bold = true) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // Cut to whole pixels and held at 1 or more, because Qt refuses a pixel size of zero or less;
    // tiny pictures could otherwise reach it.
    font.setPixelSize(std::max(1, int(pixelSize)));
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// A smooth step from 0 to 1 that is flat at both ends: 0.25 gives about 0.16, and 0.5 gives 0.5.
// The clamp lets callers pass times before the start or after the end of a movement.
double ease(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// A small scene the colour thumbnails are made from.
QImage sampleScene(int w, int h) {
    // Painted from back to front: sky, sun, hills, then the red block. It holds blue, yellow,
    // green and red areas, so a change to any hue shows in the thumbnails.
    return render(w, h, 0, [](QPainter& p, int w, int h, double) {
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, QColor(70, 140, 220));
        sky.setColorAt(1, QColor(250, 200, 150));
        p.fillRect(0, 0, w, h, sky);
        p.setBrush(QColor(255, 230, 120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(w * 0.7, h * 0.35), h * 0.15, h * 0.15);
        p.setBrush(QColor(40, 120, 60));
        QPainterPath hills;
        hills.moveTo(0, h);
        hills.cubicTo(w * 0.3, h * 0.45, w * 0.6, h * 0.9, w, h * 0.6);
        hills.lineTo(w, h);
        p.drawPath(hills);
        p.setBrush(QColor(200, 60, 60));
        p.drawRect(QRectF(w * 0.2, h * 0.6, w * 0.12, h * 0.18));
    });
}

// Runs f over each pixel with channels from 0 to 1. The image comes by value, so the caller's
// scene stays as it was and can be used for the next thumbnail.
QImage mapPixels(QImage image, const std::function<void(double&, double&, double&)>& f) {
    // In this format each line is an array of QRgb, which the cast below depends on.
    image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            double r = qRed(line[x]) / 255.0, g = qGreen(line[x]) / 255.0, b = qBlue(line[x]) / 255.0;
            f(r, g, b);
            // f may leave the range, as the contrast formulas do, so the result is clamped first.
            // Adding 0.5 rounds instead of cutting: 0.5 becomes 128, not 127.
            line[x] = qRgb(int(std::clamp(r, 0.0, 1.0) * 255 + 0.5), int(std::clamp(g, 0.0, 1.0) * 255 + 0.5),
                           int(std::clamp(b, 0.0, 1.0) * 255 + 0.5));
        }
    }
    return image;
}

// ---- catalogues --------------------------------------------------------------------------

bool makeOpenings(const QString& bundle) {
    // Each title becomes a three-second clip of 640 × 360 with a short tone, plus a thumbnail cut
    // from the same drawing.
    Catalogue c(bundle, "opening");
    c.category(2, "Openings", "片头");
    c.category(3, "Closings", "片尾");
    struct Title {
        int category;
        const char* name;
        const char* text;
        const char* zh;
        double hue;
    };
    const Title titles[] = {{2, "hello", "Hello", "你好", 0.58},          {2, "welcome", "Welcome", "欢迎", 0.08},
                            {2, "chapter_one", "Chapter One", "第一章", 0.75}, {2, "summer_trip", "Summer Trip", "夏日旅行", 0.12},
                            {3, "the_end", "The End", "完", 0.0},          {3, "thanks", "Thanks for Watching", "感谢观看", 0.45}};
    bool ok = true;
    for (const Title& t : titles) {
        const QString folder = c.item(t.category, t.name, t.text, t.zh);
        const double hue = t.hue;
        const QString text = t.text;
        const Draw draw = [hue, text](QPainter& p, int w, int h, double s) {
            QLinearGradient g(0, 0, w, h);
            // The hue moves on by 0.03 a second, so over three seconds the background shifts by
            // about a tenth of the colour circle.
            g.setColorAt(0, hsv(hue + s * 0.03, 0.7, 0.35));
            g.setColorAt(1, hsv(hue + 0.15 + s * 0.03, 0.8, 0.75));
            p.fillRect(0, 0, w, h, g);
            // Light bars drift across, the title rises and fades in.
            p.setPen(Qt::NoPen);
            for (int i = 0; i < 5; ++i) {
                p.setBrush(QColor(255, 255, 255, 25));
                // The bars run from −0.1 to 1.1 of the width before they wrap. At 0.04 wide they
                // are out of sight at both ends, so the jump back isn't seen.
                const double x = std::fmod(i * 0.23 + s * 0.08, 1.2) - 0.1;
                p.drawRect(QRectF(x * w, 0, w * 0.04, h));
            }
            // Over the first second the title fades in while its box rises from 0.35 to 0.30 of
            // the height.
            const double a = ease(s / 1.0);
            p.setOpacity(a);
            centredText(p, QRectF(0, h * (0.30 + 0.05 * (1 - a)), w, h * 0.3), text, h * 0.13, Qt::white);
            // The line under the title starts to appear at 0.8 s and is full at 1.6 s; before that
            // the argument is negative and ease() holds it at 0.
            p.setOpacity(ease((s - 0.8) / 0.8));
            p.fillRect(QRectF(w * 0.35, h * 0.64, w * 0.3, h * 0.008), Qt::white);
            p.setOpacity(1);
        };
        // The tone fades so fast that after three seconds e^−9 is left, about a ten-thousandth, so
        // the clip ends without a click.
        ok = ok && encode(folder + "/" + t.name + ".mp4", 640, 360, 25, 3.0, draw,
                          [](double s, int) { return float(0.15 * std::sin(2 * M_PI * 523.25 * s) * std::exp(-3 * s)); });
        // Taken at 2 s, when the title and the line below it are both fully visible.
        ok = ok && saveThumb(render(640, 360, 2.0, draw), folder + "/thumb.jpg");
    }
    return ok && c.write();
}

bool makeBackdrops(const QString& bundle) {
    Catalogue c(bundle, "backdrop");
    c.category(2, "Colours", "纯色");
    c.category(3, "Gradients", "渐变");
    c.category(4, "Patterns", "图案");
    struct B {
        int category;
        const char* name;
        const char* en;
        const char* zh;
        Draw draw;
    };
    // The colours are captured by value, because the returned function is kept in the table and
    // called long after this lambda's arguments are gone.
    auto solid = [](QColor col) { return Draw([col](QPainter& p, int w, int h, double) { p.fillRect(0, 0, w, h, col); }); };
    auto gradient = [](QColor a, QColor b, bool radial) {
        return Draw([a, b, radial](QPainter& p, int w, int h, double) {
            if (radial) {
                // The radius, 896 px at 1280 wide, is larger than the distance to a corner, about
                // 734 px, so even the corners stop at some 82 % of the way to the outer colour.
                QRadialGradient g(w / 2.0, h / 2.0, w * 0.7);
                g.setColorAt(0, a);
                g.setColorAt(1, b);
                p.fillRect(0, 0, w, h, g);
            } else {
                QLinearGradient g(0, 0, w, h);
                g.setColorAt(0, a);
                g.setColorAt(1, b);
                p.fillRect(0, 0, w, h, g);
            }
        });
    };
    const std::vector<B> items = {
        {2, "midnight", "Midnight", "午夜蓝", solid(QColor(20, 28, 60))},
        {2, "coral", "Coral", "珊瑚", solid(QColor(250, 110, 90))},
        {2, "mint", "Mint", "薄荷", solid(QColor(150, 230, 190))},
        {2, "sand", "Sand", "沙色", solid(QColor(230, 210, 170))},
        {3, "sunset", "Sunset", "日落", gradient(QColor(255, 120, 60), QColor(120, 40, 140), false)},
        {3, "ocean", "Ocean", "海洋", gradient(QColor(20, 200, 220), QColor(10, 40, 120), false)},
        {3, "forest", "Forest", "森林", gradient(QColor(160, 220, 100), QColor(10, 70, 40), true)},
        {3, "dusk", "Dusk", "黄昏", gradient(QColor(250, 200, 120), QColor(40, 30, 80), true)},
        {4, "checker", "Checker", "棋盘", Draw([](QPainter& p, int w, int h, double) {
             // At 720 high a square is 80 px, which gives exactly 16 by 9 squares.
             const int s = h / 9;
             for (int y = 0; y * s < h; ++y)
                 for (int x = 0; x * s < w; ++x)
                     p.fillRect(x * s, y * s, s, s, (x + y) % 2 ? QColor(240, 240, 240) : QColor(60, 60, 70));
         })},
        {4, "stripes", "Stripes", "条纹", Draw([](QPainter& p, int w, int h, double) {
             p.fillRect(0, 0, w, h, QColor(255, 220, 90));
             p.setPen(QPen(QColor(240, 120, 40), h / 24.0));
             // Each line leans right by the full height on its way down, so the first must start
             // that far left of the picture; from 0 the lower left corner would stay bare. At 720
             // high they are 90 px apart.
             for (int x = -h; x < w + h; x += h / 8)
                 p.drawLine(x, 0, x + h, h);
         })},
        {4, "dots", "Dots", "波点", Draw([](QPainter& p, int w, int h, double) {
             p.fillRect(0, 0, w, h, QColor(40, 60, 120));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(255, 255, 255, 200));
             const int s = h / 10;
             // Every second row is shifted by half a step. Both loops run one step past the edge
             // so that dots cut by the right and bottom border are drawn too.
             for (int y = 0; y * s < h + s; ++y)
                 for (int x = 0; x * s < w + s; ++x)
                     p.drawEllipse(QPointF(x * s + (y % 2) * s / 2.0, y * s), s * 0.22, s * 0.22);
         })},
        {4, "grid", "Grid", "网格", Draw([](QPainter& p, int w, int h, double) {
             p.fillRect(0, 0, w, h, QColor(245, 245, 240));
             p.setPen(QPen(QColor(120, 170, 220), 2));
             const int s = h / 12;
             for (int x = 0; x < w; x += s)
                 p.drawLine(x, 0, x, h);
             for (int y = 0; y < h; y += s)
                 p.drawLine(0, y, w, y);
         })},
    };
    bool ok = true;
    for (const B& b : items) {
        const QString folder = c.item(b.category, b.name, b.en, b.zh);
        // The picture is painted once in full size; the saved file and the thumbnail both come
        // from it.
        const QImage picture = render(1280, 720, 0, b.draw);
        ok = ok && saveImage(picture, folder + "/" + b.name + ".png") && saveThumb(picture, folder + "/thumb.jpg");
    }
    return ok && c.write();
}

// The colour as three numbers from 0 to 255; alpha is dropped. Callers test an optional colour
// with isValid() first, since an invalid one would come out as black.
QJsonArray colour(QColor c) { return QJsonArray{c.red(), c.green(), c.blue()}; }

bool makeTexts(const QString& bundle) {
    Catalogue c(bundle, "text");
    c.category(2, "Captions", "字幕条");
    // The opening and closing title panels each show one category, found by these numbers.
    c.category(41, "Opening titles", "片头");
    c.category(42, "Closing titles", "片尾");
    struct T {
        int category;
        const char* name;
        const char* en;
        const char* zh;
        const char* text;
        QColor fg;
        QColor band; // invalid: no colour block
        // Centre of the text box as a fraction of the picture height, used for both the config and
        // the thumbnail.
        double centerY;
    };
    const T items[] = {
        {2, "lower_third", "Lower third", "下方标题", "Your Name", Qt::white, QColor(230, 60, 60), 0.82},
        {2, "headline", "Headline", "大标题", "Headline", QColor(255, 220, 60), QColor(), 0.5},
        {2, "quote", "Quote", "引言", "\u201cA quote\u201d", Qt::white, QColor(0, 0, 0), 0.5},
        {2, "caption_box", "Caption box", "字幕框", "Caption", Qt::black, QColor(255, 255, 255), 0.85},
        {2, "neon", "Neon", "霓虹", "NEON", QColor(80, 255, 230), QColor(), 0.5},
        {41, "title_card", "Title card", "标题卡", "My Movie", Qt::white, QColor(30, 30, 30), 0.5},
        {41, "episode", "Episode", "集数", "Episode 1", QColor(255, 200, 80), QColor(), 0.45},
        {42, "credits", "Credits", "演职员", "Thanks", Qt::white, QColor(20, 20, 60), 0.5},
    };
    bool ok = true;
    for (const T& t : items) {
        const QString folder = c.item(t.category, t.name, t.en, t.zh);
        // The text's place in the box is fitted to the text's own shape in a 16:9 frame (the
        // picture's width over its height, margins included), so that the box the caption renderer
        // fits to the picture stays centred.
        QFont measure(QStringLiteral("DejaVu Sans"));
        // The size itself doesn't matter, because only a ratio is taken from it. The margins added
        // below, 50 across and 20 down, are measured on the same scale and would have to change
        // with it.
        measure.setPixelSize(100);
        measure.setBold(true);
        const QFontMetricsF fm(measure);
        const double aspect =
            (fm.horizontalAdvance(QString::fromUtf8(t.text)) + 50) / (fm.ascent() + fm.descent() + 20);
        const double boxW = 0.8, boxH = 0.2, textH = 0.7; // text height in box units
        // The text's width as a share of the box. An aspect of 4 gives 4 × 0.7 × 0.2 / 1.778 / 0.8
        // = 0.39, so about 0.30 is left free on each side.
        const double textW = aspect * textH * boxH / (16.0 / 9.0) / boxW;
        // Text that would fill 96 % of the box or more, from an aspect of 9.75 on, gets a fixed
        // margin of 0.02 instead, as the computed one would shrink to nothing or turn negative.
        const double side = textW < 0.96 ? (1 - textW) / 2 : 0.02;
        // showRect holds insets from the edges of the box: 0.15 above and below leave exactly the
        // 0.7 assumed as the text height.
        QJsonObject text{{"textContent", t.text},
                         {"fontName", "DejaVu Sans"},
                         {"fontSize", 64},
                         {"fontColor", colour(t.fg)},
                         {"bold", 1},
                         {"alignment", "center"},
                         {"showRect", QJsonArray{side, 0.15, side, 0.15}}};
        QJsonObject config{{"name", t.name}, {"width", boxW},        {"height", boxH},
                           {"centerX", 0.5}, {"centerY", t.centerY}, {"text", QJsonArray{text}}};
        // Without a band the key is left out altogether rather than written with an empty colour.
        if (t.band.isValid()) {
            config["colorRect"] =
                QJsonArray{QJsonObject{{"color", colour(t.band)}, {"showRect", QJsonArray{0, 0, 0, 0}}}};
        }
        ok = ok && writeJson(folder + "/config.json", config);
        const T item = t;
        const QImage thumb = render(320, 180, 0, [item](QPainter& p, int w, int h, double) {
            p.fillRect(0, 0, w, h, QColor(60, 70, 90));
            // The same box as in the config, 0.8 wide and 0.2 high around centerY, so the
            // thumbnail shows the text where the config puts it.
            const QRectF box(w * 0.1, h * (item.centerY - 0.1), w * 0.8, h * 0.2);
            if (item.band.isValid()) {
                p.fillRect(box, item.band);
            }
            centredText(p, box, item.text, h * 0.12, item.fg);
        });
        ok = ok && saveImage(thumb, folder + "/thumb.png");
    }
    // Served as a package with its top folder: a green banner across the lower part.
    const QJsonObject bannerText{{"textContent", "Banner"}, {"fontName", "DejaVu Sans"}, {"fontSize", 64},
                                 {"fontColor", colour(Qt::white)}, {"bold", 1}, {"alignment", "center"},
                                 {"showRect", QJsonArray{0.3, 0.15, 0.3, 0.15}}};
    const QJsonObject banner{{"name", "banner"}, {"width", 0.8}, {"height", 0.2}, {"centerX", 0.5}, {"centerY", 0.7},
                             {"text", QJsonArray{bannerText}},
                             {"colorRect", QJsonArray{QJsonObject{{"color", colour(QColor(40, 170, 80))},
                                                                  {"showRect", QJsonArray{0, 0, 0, 0}}}}}};
    // The settings go into the package alone; the bundle's folder for this item gets only the
    // thumbnail saved below.
    const QString bannerFolder = c.packagedItem(
        2, "banner", "Banner", "横幅", {{"config.json", QJsonDocument(banner).toJson()}}, &ok);
    ok = ok && saveImage(render(320, 180, 0, [](QPainter& p, int w, int h, double) {
                             p.fillRect(0, 0, w, h, QColor(60, 70, 90));
                             // The top edge at 0.6 is the config's centre of 0.7 less half the box
                             // height, so the two must be changed together.
                             const QRectF box(w * 0.1, h * 0.6, w * 0.8, h * 0.2);
                             p.fillRect(box, QColor(40, 170, 80));
                             centredText(p, box, "Banner", h * 0.12, Qt::white);
                         }),
                         bannerFolder + "/thumb.png");
    return ok && c.write();
}

bool makeEffects(const QString& bundle) {
    Catalogue c(bundle, "effect");
    c.category(2, "Looks", "风格");
    struct E {
        const char* name;
        const char* en;
        const char* zh;
        // The settings written to config.json. The function below only imitates them for the
        // thumbnail, so an edit here doesn't show there until both are changed; the vignette isn't
        // imitated at all.
        QJsonObject look;
        std::function<void(double&, double&, double&)> preview;
    };
    // Moves each channel towards or away from the pixel's brightness: k = 0 gives grey, 1 changes
    // nothing, 0.5 halves the colour. The brightness is taken before any channel changes.
    auto satur = [](double& r, double& g, double& b, double k) {
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        r = y + (r - y) * k;
        g = y + (g - y) * k;
        b = y + (b - y) * k;
    };
    const std::vector<E> items = {
        {"vintage", "Vintage", "复古", QJsonObject{{"saturation", -50}, {"whitebalance", 35}, {"vignette", 45}},
         [&](double& r, double& g, double& b) { satur(r, g, b, 0.5); r += 0.08; b -= 0.08; }},
        {"dramatic", "Dramatic", "戏剧", QJsonObject{{"contrast", 60}, {"saturation", -20}, {"vignette", 60}},
         [&](double& r, double& g, double& b) { satur(r, g, b, 0.8); r = (r - 0.5) * 1.6 + 0.5; g = (g - 0.5) * 1.6 + 0.5; b = (b - 0.5) * 1.6 + 0.5; }},
        {"dream", "Dream", "梦幻", QJsonObject{{"brightness", 30}, {"contrast", -30}, {"saturation", 20}},
         [&](double& r, double& g, double& b) { r = r * 0.7 + 0.3; g = g * 0.7 + 0.3; b = b * 0.7 + 0.32; }},
        {"noir", "Noir", "黑白电影", QJsonObject{{"saturation", -100}, {"contrast", 40}, {"vignette", 50}},
         [&](double& r, double& g, double& b) { satur(r, g, b, 0); r = g = b = (r - 0.5) * 1.4 + 0.5; }},
        {"sunny", "Sunny", "阳光", QJsonObject{{"whitebalance", 50}, {"brightness", 15}, {"saturation", 25}},
         [&](double& r, double& g, double& b) { r += 0.1; g += 0.05; b -= 0.1; }},
        {"frost", "Frost", "冰霜", QJsonObject{{"whitebalance", -50}, {"saturation", -30}, {"brightness", 10}},
         [&](double& r, double& g, double& b) { satur(r, g, b, 0.7); r -= 0.08; b += 0.12; }},
    };
    // Drawn once for all effects; mapPixels works on a copy.
    const QImage scene = sampleScene(320, 180);
    bool ok = true;
    for (const E& e : items) {
        const QString folder = c.item(2, e.name, e.en, e.zh);
        ok = ok && writeJson(folder + "/config.json", e.look) && saveImage(mapPixels(scene, e.preview), folder + "/thumb.jpg");
    }
    // Served as a package of its files alone.
    const QJsonObject sepia{{"saturation", -100}, {"whitebalance", 60}, {"contrast", 10}};
    // For effects the package holds config.json directly, with no folder around it, and the key
    // carries the category: 2_sepia.
    const QString sepiaFolder = c.packagedItem(
        2, "sepia", "Sepia", "怀旧", {{"config.json", QJsonDocument(sepia).toJson()}}, &ok);
    ok = ok && saveImage(mapPixels(scene, [&](double& r, double& g, double& b) { satur(r, g, b, 0); r += 0.12; b -= 0.12; }),
                         sepiaFolder + "/thumb.jpg");
    return ok && c.write();
}

bool makeTransitions(const QString& bundle) {
    // Two sorts of item: grey pictures that control the order in which pixels change over, and
    // config files that merely name a kind of transition.
    Catalogue c(bundle, "transition");
    c.category(2, "Wipes", "擦除");
    c.category(3, "Motion", "运动");
    // Grey pictures: a pixel is revealed when the progress passes its grey level.
    struct G {
        const char* name;
        const char* en;
        const char* zh;
        std::function<double(double x, double y)> level; // x, y in 0..1 -> 0..1
    };
    // A fixed scramble of two cell numbers into 0 to 1, with no random source, so every run gives
    // the same pattern. The blocks picture asks once per 16 × 9 cell, so all 40 × 40 pixels of a
    // block change together; noise uses cells of 4 × 4.
    auto hash = [](int a, int b) {
        quint32 h = quint32(a) * 73856093u ^ quint32(b) * 19349663u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return (h & 0xffff) / 65535.0;
    };
    // The iris shrinks y by 9/16 to make a true circle in a wide picture; a corner lies at 0.574 /
    // 0.58 = 0.99, just inside the range. The clock starts at the bottom centre and runs
    // clockwise: left is 0.25, top 0.5, right 0.75.
    const std::vector<G> greys = {
        {"diagonal", "Diagonal", "对角擦除", [](double x, double y) { return (x + y) / 2; }},
        {"iris", "Iris", "光圈", [](double x, double y) { return std::min(1.0, std::hypot(x - 0.5, (y - 0.5) * 0.5625) / 0.58); }},
        {"clock", "Clock", "时钟", [](double x, double y) { return (std::atan2(x - 0.5, -(y - 0.5)) + M_PI) / (2 * M_PI); }},
        {"spiral", "Spiral", "螺旋", [](double x, double y) {
             const double a = (std::atan2(y - 0.5, x - 0.5) + M_PI) / (2 * M_PI);
             const double r = std::hypot(x - 0.5, y - 0.5) / 0.71;
             // A quarter of the level comes from the angle and three quarters from the distance,
             // which bends the rings into a spiral. The sum stays just under 1 even in the
             // corners.
             return std::fmod(a * 0.25 + r * 0.75, 1.0);
         }},
        {"blocks", "Blocks", "方块", [hash](double x, double y) { return hash(int(x * 16), int(y * 9)); }},
        {"noise", "Noise", "噪点", [hash](double x, double y) { return hash(int(x * 160), int(y * 90)); }},
    };
    bool ok = true;
    for (const G& g : greys) {
        const QString folder = c.item(2, g.name, g.en, g.zh);
        QImage grey(640, 360, QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y) {
            // One byte per pixel, but lines may be padded, so each line's start is asked for
            // instead of computed.
            uchar* line = grey.scanLine(y);
            for (int x = 0; x < grey.width(); ++x) {
                // Sampled at the pixel's centre, hence the 0.5, which keeps the pattern
                // symmetrical. The clamp comes before the scaling, because a level outside 0 to 1
                // would wrap round in a byte.
                line[x] = uchar(std::lround(std::clamp(g.level((x + 0.5) / 640, (y + 0.5) / 360), 0.0, 1.0) * 255));
            }
        }
        ok = ok && saveImage(grey, folder + "/" + g.name + ".jpeg", 95);
        QImage thumb(160, 90, QImage::Format_RGB32);
        const QImage small = grey.scaled(160, 90);
        // Shows the transition at half way: pixels with a level below 128 have one colour, the
        // rest the other.
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x)
                thumb.setPixel(x, y, qGray(small.pixel(x, y)) < 128 ? qRgb(240, 150, 60) : qRgb(60, 120, 220));
        ok = ok && saveImage(thumb, folder + "/thumb.jpg");
    }
    // Served as a package of its grey picture alone: a curtain that opens from the middle.
    {
        QImage grey(640, 360, QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y) {
            uchar* line = grey.scanLine(y);
            for (int x = 0; x < grey.width(); ++x) {
                // The level is the distance from the vertical middle line, 0 there and 255 at both
                // sides, so the picture opens outwards.
                line[x] = uchar(std::lround(std::abs((x + 0.5) / 640 - 0.5) * 2 * 255));
            }
        }
        const QString folder = c.packagedItem(2, "curtain", "Curtain", "幕布",
                                              {{"curtain.jpeg", encodedImage(grey, "jpeg", 95)}}, &ok);
        QImage thumb(160, 90, QImage::Format_RGB32);
        // The same curtain at half way: a distance under 40 of 80 columns counts as open.
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x)
                thumb.setPixel(x, y, std::abs(x - 80) < 40 ? qRgb(240, 150, 60) : qRgb(60, 120, 220));
        ok = ok && saveImage(thumb, folder + "/thumb.jpg");
    }
    // Kinds the engine draws itself.
    struct K {
        // Used three times: as the item's name, as its folder and as the value the config gives
        // for the transition. The spelling therefore has to suit all three.
        const char* kind;
        const char* en;
        const char* zh;
    };
    const K kinds[] = {{"dissolve", "Dissolve", "溶解"},        {"fade_black", "Fade to black", "黑场过渡"},
                       {"slide_left", "Slide left", "左滑"},    {"push_up", "Push up", "上推"},
                       {"zoom_in", "Zoom in", "放大"},          {"circle_open", "Circle open", "圆形展开"},
                       {"blinds_h", "Blinds", "百叶窗"},        {"squeeze", "Squeeze", "挤压"},
                       {"pixelate", "Pixelate", "像素化"},      {"radial", "Radial", "径向"}};
    for (const K& k : kinds) {
        const QString folder = c.item(3, k.kind, k.en, k.zh);
        ok = ok && writeJson(folder + "/config.json", QJsonObject{{"name", k.kind}, {"transition", k.kind}});
        const QString label = k.en;
        ok = ok && saveImage(render(160, 90, 0, [label](QPainter& p, int w, int h, double) {
                                 p.fillRect(0, 0, w / 2, h, QColor(240, 150, 60));
                                 // The second half takes the rest of the width instead of another
                                 // w / 2, so an odd width leaves no bare column.
                                 p.fillRect(w / 2, 0, w - w / 2, h, QColor(60, 120, 220));
                                 centredText(p, QRectF(0, 0, w, h), label, h * 0.16, Qt::white);
                             }),
                             folder + "/thumb.jpg");
    }
    return ok && c.write();
}

bool makeFilters(const QString& bundle) {
    // Each filter is one colour function. It is sampled into the table that is shipped and also
    // applied to the thumbnail scene, so the two can't drift apart.
    Catalogue c(bundle, "filter");
    c.category(2, "Colour", "色彩");
    c.category(3, "Mono", "单色");
    using F = std::function<void(double&, double&, double&)>;
    // The weights add up to 1, so a grey pixel keeps its value: the mono filter leaves greys as
    // they are.
    auto luma = [](double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; };
    struct L {
        int category;
        const char* name;
        const char* en;
        const char* zh;
        F f;
    };
    // The functions change r, g and b in place, so a line sees what the lines before it have
    // changed. Those that need the brightness take it first.
    const std::vector<L> luts = {
        {2, "warm", "Warm", "暖色", [](double& r, double& g, double& b) { r = r * 0.9 + 0.1; b *= 0.8; }},
        {2, "cool", "Cool", "冷色", [](double& r, double& g, double& b) { r *= 0.82; b = b * 0.88 + 0.12; }},
        {2, "teal_orange", "Teal & Orange", "青橙", [luma](double& r, double& g, double& b) {
             const double y = luma(r, g, b);
             // Bright pixels gain red and dark ones gain blue: white becomes 1.1 red and 0.7 blue,
             // black −0.1 red and 0.3 blue. Values out of range are clamped when the table is
             // written.
             r = r * 0.7 + y * 0.3 + (y - 0.5) * 0.2;
             b = b * 0.7 + (1 - y) * 0.3;
         }},
        {2, "vivid", "Vivid", "鲜艳", [luma](double& r, double& g, double& b) {
             const double y = luma(r, g, b);
             r = y + (r - y) * 1.5;
             g = y + (g - y) * 1.5;
             b = y + (b - y) * 1.5;
         }},
        {2, "fade", "Fade", "褪色", [](double& r, double& g, double& b) { r = 0.12 + r * 0.78; g = 0.12 + g * 0.78; b = 0.14 + b * 0.76; }},
        {2, "cross_process", "Cross process", "交叉冲印", [](double& r, double& g, double& b) {
             r = r * r * (3 - 2 * r);
             g = std::pow(g, 0.8);
             b = b * 0.7 + 0.15;
         }},
        {2, "golden", "Golden", "金色", [](double& r, double& g, double& b) { r = std::pow(r, 0.85); g = std::pow(g, 0.95); b *= 0.7; }},
        {2, "rose", "Rose", "玫瑰", [](double& r, double& g, double& b) { r = r * 0.85 + 0.15; g *= 0.9; b = b * 0.9 + 0.06; }},
        {2, "matte", "Matte", "哑光", [](double& r, double& g, double& b) {
             // Black is lifted to 0.08 and white lowered to 0.92, with a soft S-curve between.
             auto m = [](double v) { return 0.08 + 0.84 * (v * v * (3 - 2 * v)); };
             r = m(r);
             g = m(g);
             b = m(b);
         }},
        {3, "mono", "Mono", "黑白", [luma](double& r, double& g, double& b) { r = g = b = luma(r, g, b); }},
        {3, "sepia", "Sepia", "棕褐", [luma](double& r, double& g, double& b) {
             const double y = luma(r, g, b);
             r = y * 1.07 + 0.05;
             g = y * 0.9 + 0.03;
             b = y * 0.7;
         }},
        {3, "moonlight", "Moonlight", "月光", [luma](double& r, double& g, double& b) {
             const double y = luma(r, g, b);
             r = y * 0.8;
             g = y * 0.9;
             b = y * 1.05 + 0.05;
         }},
    };
    const QImage scene = sampleScene(320, 180);
    bool ok = true;
    for (const L& l : luts) {
        const QString folder = c.item(l.category, l.name, l.en, l.zh);
        // Must match the LUT_3D_SIZE in the header text below. 17 points per axis make 17 × 17 ×
        // 17 = 4913 lines.
        constexpr int n = 17;
        QByteArray cube = "TITLE \"" + QByteArray(l.name) + "\"\nLUT_3D_SIZE 17\n";
        // Red changes fastest and blue slowest, the order in which a .cube file is read; swapping
        // the loops would swap the colours.
        for (int bi = 0; bi < n; ++bi)
            for (int gi = 0; gi < n; ++gi)
                for (int ri = 0; ri < n; ++ri) {
                    // Dividing by n − 1 puts the first and last points at exactly 0 and 1, so pure
                    // black and white are in the table.
                    double r = ri / double(n - 1), g = gi / double(n - 1), b = bi / double(n - 1);
                    l.f(r, g, b);
                    cube += QByteArray::number(std::clamp(r, 0.0, 1.0), 'f', 4) + ' ' +
                            QByteArray::number(std::clamp(g, 0.0, 1.0), 'f', 4) + ' ' +
                            QByteArray::number(std::clamp(b, 0.0, 1.0), 'f', 4) + '\n';
                }
        // The catalogue finds a filter by its ".frag" file: ours is the engine's look
        // description, which names the table beside it.
        ok = ok && writeText(folder + "/" + l.name + ".cube", cube) &&
             writeJson(folder + "/" + l.name + ".frag", QJsonObject{{"lut", QString(l.name) + ".cube"}, {"intensity", 1}}) &&
             saveImage(mapPixels(scene, l.f), folder + "/thumb.jpg");
    }
    return ok && c.write();
}

bool makeOverlays(const QString& bundle) {
    // Every overlay is a three-second transparent clip of 640 × 360; its thumbnail shows the
    // moment at 1 s on black.
    Catalogue c(bundle, "overlay");
    c.category(2, "Light", "光效");
    c.category(3, "Weather", "天气");
    struct O {
        int category;
        const char* name;
        const char* en;
        const char* zh;
        Draw draw;
    };
    // Builds a drawing of falling particles: dots that sway, or slanted streaks. Everything is
    // captured by value, since the function outlives this call.
    auto particles = [](int count, QColor colour, double speed, double size, bool streak) {
        return Draw([=](QPainter& p, int w, int h, double t) {
            p.setPen(streak ? QPen(colour, 2) : Qt::NoPen);
            p.setBrush(colour);
            // The generator starts from the same seed in each frame, so particle i always draws
            // the same start and speed and only t moves it. With a running generator the particles
            // would jump about from frame to frame.
            QRandomGenerator rng(42);
            for (int i = 0; i < count; ++i) {
                // v runs from 0.5 to 1.5 and scales both the speed and the size of a dot, so
                // larger flakes fall faster. Each particle must draw the same count of numbers in
                // every frame, or all those after it would change.
                const double x0 = rng.generateDouble(), y0 = rng.generateDouble(), v = 0.5 + rng.generateDouble();
                // Particles that leave at the bottom come back at the top: with speed 0.25 and v =
                // 1, one that starts at 0.9 is at 1.025 after half a second, which wraps to 0.025.
                const double y = std::fmod(y0 + t * speed * v, 1.0) * h;
                // Streaks keep a fixed column, while dots sway by 2 % of the width, about 13 px
                // either way; adding i to the phase keeps them from swaying in step.
                const double x = (x0 + (streak ? 0.05 : 0.02 * std::sin(t * 2 + i))) * w;
                if (streak) {
                    p.drawLine(QPointF(x, y), QPointF(x - 4, y + size));
                } else {
                    p.drawEllipse(QPointF(x, y), size * v, size * v);
                }
            }
        });
    };
    const std::vector<O> items = {
        {2, "light_leak", "Light leak", "漏光", Draw([](QPainter& p, int w, int h, double t) {
             for (int i = 0; i < 3; ++i) {
                 QRadialGradient g(w * (0.2 + 0.3 * i + 0.1 * std::sin(t + i)), h * (0.3 + 0.2 * std::cos(t * 0.7 + i)), w * 0.45);
                 g.setColorAt(0, hsv(0.05 + i * 0.04, 0.8, 0.9));
                 g.setColorAt(1, Qt::transparent);
                 // Fills the whole frame for each glow. Outside its radius a gradient continues
                 // with its last colour, here transparent, so the glows overlap without hard
                 // edges.
                 p.fillRect(0, 0, w, h, g);
             }
         })},
        {2, "bokeh", "Bokeh", "光斑", Draw([](QPainter& p, int w, int h, double t) {
             // A fixed seed for the reason given for the falling particles: position, size and hue
             // stay, while only opacity and height follow t.
             QRandomGenerator rng(7);
             p.setPen(Qt::NoPen);
             for (int i = 0; i < 18; ++i) {
                 const double x = rng.generateDouble() * w, y = rng.generateDouble() * h, r = h * (0.04 + 0.08 * rng.generateDouble());
                 QColor col = hsv(0.1 + rng.generateDouble() * 0.5, 0.5, 0.9);
                 // The opacity swings between 0.10 and 0.60 and so never leaves the range
                 // setAlphaF accepts.
                 col.setAlphaF(0.35 + 0.25 * std::sin(t * 2 + i));
                 p.setBrush(col);
                 p.drawEllipse(QPointF(x, y + std::sin(t + i) * 10), r, r);
             }
         })},
        {2, "sparkles", "Sparkles", "星光", Draw([](QPainter& p, int w, int h, double t) {
             QRandomGenerator rng(11);
             for (int i = 0; i < 40; ++i) {
                 const double x = rng.generateDouble() * w, y = rng.generateDouble() * h, phase = rng.generateDouble() * 6;
                 // Negative half-waves are cut to 0, so each sparkle is dark half the time. k sets
                 // both the opacity and the length of the arms.
                 const double k = std::max(0.0, std::sin(t * 4 + phase));
                 p.setPen(QPen(QColor(255, 250, 200), 1.5));
                 p.setOpacity(k);
                 p.drawLine(QPointF(x - 6 * k, y), QPointF(x + 6 * k, y));
                 p.drawLine(QPointF(x, y - 6 * k), QPointF(x, y + 6 * k));
             }
             p.setOpacity(1);
         })},
        {3, "snow", "Snow", "飘雪", particles(120, QColor(255, 255, 255, 220), 0.25, 3.0, false)},
        {3, "rain", "Rain", "下雨", particles(160, QColor(180, 200, 255, 160), 1.2, 18.0, true)},
        {3, "dust", "Dust", "尘埃", particles(80, QColor(230, 210, 170, 140), 0.08, 1.8, false)},
    };
    bool ok = true;
    for (const O& o : items) {
        const QString folder = c.item(o.category, o.name, o.en, o.zh);
        ok = ok && encodeWithAlpha(folder + "/" + o.name + ".webm", 640, 360, 25, 3.0, o.draw) &&
             saveThumb(render(640, 360, 1.0, o.draw), folder + "/thumb.jpg");
    }
    return ok && c.write();
}

// Puts 2 × points corners around a circle, alternating between r and r × inner, starting with an
// outer one at the top (−90°, as y grows downwards). Five points give ten corners, 36° apart.
QPainterPath starPath(double cx, double cy, double r, int points, double inner) {
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const double a = -M_PI / 2 + i * M_PI / points;
        const double rr = i % 2 ? r * inner : r;
        const QPointF pt(cx + rr * std::cos(a), cy + rr * std::sin(a));
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Two mirrored curves: from the tip at the bottom up the left side to the notch at 0.4 r above the
// centre, then back down the right.
QPainterPath heartPath(double cx, double cy, double r) {
    QPainterPath path;
    path.moveTo(cx, cy + r * 0.9);
    path.cubicTo(cx - r * 1.6, cy - r * 0.2, cx - r * 0.6, cy - r * 1.3, cx, cy - r * 0.4);
    path.cubicTo(cx + r * 0.6, cy - r * 1.3, cx + r * 1.6, cy - r * 0.2, cx, cy + r * 0.9);
    return path;
}

bool makeStickers(const QString& bundle) {
    Catalogue c(bundle, "sticker");
    c.category(2, "Shapes", "形状");
    c.category(3, "Fun", "趣味");
    struct S {
        int category;
        const char* name;
        const char* en;
        const char* zh;
        Draw draw;
    };
    // Hands a sticker its centre and a radius of 36 % of the shorter side, 86.4 px in the 240 px
    // clip and 57.6 px in the 160 px thumbnail, so one drawing fits both. Pen widths given in
    // pixels don't scale.
    auto shape = [](std::function<void(QPainter&, double cx, double cy, double r, double t)> f) {
        return Draw([f](QPainter& p, int w, int h, double t) { f(p, w / 2.0, h / 2.0, std::min(w, h) * 0.36, t); });
    };
    const std::vector<S> items = {
        {2, "star_spin", "Spinning star", "旋转星星", shape([](QPainter& p, double cx, double cy, double r, double t) {
             // Moving the origin first makes the rotation turn about the centre; the star is then
             // drawn around 0, 0. At 180° a second the two-second clip holds one full turn and so
             // loops without a jump.
             p.translate(cx, cy);
             p.rotate(t * 180);
             p.fillPath(starPath(0, 0, r, 5, 0.45), QColor(255, 210, 40));
         })},
        {2, "heart_beat", "Heartbeat", "心跳", shape([](QPainter& p, double cx, double cy, double r, double t) {
             // The absolute value of the sine gives two beats a second, with the size going
             // between 0.85 and 1.
             const double k = 0.85 + 0.15 * std::abs(std::sin(t * M_PI * 2));
             p.fillPath(heartPath(cx, cy, r * k), QColor(235, 50, 80));
         })},
        {2, "ring_pulse", "Ring pulse", "光环", shape([](QPainter& p, double cx, double cy, double r, double t) {
             for (int i = 0; i < 3; ++i) {
                 // Three rings a third of a cycle apart. Each grows from the centre and starts
                 // over, while its line thins from 7 px to 1 px.
                 const double k = std::fmod(t * 0.8 + i / 3.0, 1.0);
                 p.setPen(QPen(hsv(0.55, 0.7, 1), 6 * (1 - k) + 1));
                 p.setBrush(Qt::NoBrush);
                 p.drawEllipse(QPointF(cx, cy), r * k, r * k);
             }
         })},
        {2, "sun_rays", "Sun", "太阳", shape([](QPainter& p, double cx, double cy, double r, double t) {
             p.setPen(QPen(QColor(255, 190, 40), 6, Qt::SolidLine, Qt::RoundCap));
             for (int i = 0; i < 12; ++i) {
                 const double a = i * M_PI / 6 + t;
                 p.drawLine(QPointF(cx + r * 0.65 * std::cos(a), cy + r * 0.65 * std::sin(a)),
                            QPointF(cx + r * std::cos(a), cy + r * std::sin(a)));
             }
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(255, 220, 60));
             p.drawEllipse(QPointF(cx, cy), r * 0.5, r * 0.5);
         })},
        {2, "arrow_bounce", "Arrow", "箭头", shape([](QPainter& p, double cx, double cy, double r, double t) {
             // Never negative, so the arrow bounces off its rest position. It is subtracted below
             // because y grows downwards.
             const double dy = std::abs(std::sin(t * M_PI * 2)) * r * 0.3;
             QPainterPath a;
             a.moveTo(cx, cy + r * 0.8 - dy);
             a.lineTo(cx - r * 0.6, cy + r * 0.1 - dy);
             a.lineTo(cx - r * 0.25, cy + r * 0.1 - dy);
             a.lineTo(cx - r * 0.25, cy - r * 0.8 - dy);
             a.lineTo(cx + r * 0.25, cy - r * 0.8 - dy);
             a.lineTo(cx + r * 0.25, cy + r * 0.1 - dy);
             a.lineTo(cx + r * 0.6, cy + r * 0.1 - dy);
             a.closeSubpath();
             p.fillPath(a, QColor(60, 200, 120));
         })},
        {2, "flower_spin", "Flower", "花朵", shape([](QPainter& p, double cx, double cy, double r, double t) {
             p.translate(cx, cy);
             // 90° a second makes half a turn in two seconds; with six equal petals that lands on
             // the same picture, so the loop closes.
             p.rotate(t * 90);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(250, 120, 180));
             for (int i = 0; i < 6; ++i) {
                 // The turns add up: after six petals the painter has gone 360° and is back where
                 // it started.
                 p.rotate(60);
                 p.drawEllipse(QPointF(r * 0.5, 0), r * 0.42, r * 0.22);
             }
             p.setBrush(QColor(255, 220, 80));
             p.drawEllipse(QPointF(0, 0), r * 0.25, r * 0.25);
         })},
        {3, "smile", "Smile", "笑脸", shape([](QPainter& p, double cx, double cy, double r, double t) {
             const double dy = std::sin(t * M_PI * 2) * r * 0.1;
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(255, 215, 50));
             p.drawEllipse(QPointF(cx, cy + dy), r, r);
             p.setBrush(Qt::black);
             // The eyes are narrowed for the first 0.12 s of every 1.5 s, which also covers the
             // very first frames; the thumbnail's time of 0.3 s shows them open.
             const double blink = std::fmod(t, 1.5) < 0.12 ? 0.03 : 0.14;
             p.drawEllipse(QPointF(cx - r * 0.35, cy - r * 0.25 + dy), r * 0.1, r * blink);
             p.drawEllipse(QPointF(cx + r * 0.35, cy - r * 0.25 + dy), r * 0.1, r * blink);
             p.setPen(QPen(Qt::black, r * 0.08, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             // Qt counts arcs in sixteenths of a degree, anticlockwise from the right. Starting at
             // −20° and sweeping −140° follows the lower edge, which makes a smile.
             p.drawArc(QRectF(cx - r * 0.55, cy - r * 0.45 + dy, r * 1.1, r * 1.0), -20 * 16, -140 * 16);
         })},
        {3, "music_note", "Music note", "音符", shape([](QPainter& p, double cx, double cy, double r, double t) {
             p.translate(cx, cy);
             p.rotate(std::sin(t * M_PI * 2) * 12);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(120, 180, 255));
             p.drawEllipse(QPointF(-r * 0.3, r * 0.5), r * 0.28, r * 0.2);
             p.drawRect(QRectF(-r * 0.08, -r * 0.8, r * 0.1, r * 1.3));
             p.drawRect(QRectF(-r * 0.08, -r * 0.8, r * 0.5, r * 0.15));
         })},
        {3, "lightning", "Lightning", "闪电", shape([](QPainter& p, double cx, double cy, double r, double t) {
             QPainterPath bolt;
             bolt.moveTo(cx + r * 0.2, cy - r);
             bolt.lineTo(cx - r * 0.45, cy + r * 0.1);
             bolt.lineTo(cx - r * 0.02, cy + r * 0.1);
             bolt.lineTo(cx - r * 0.2, cy + r);
             bolt.lineTo(cx + r * 0.45, cy - r * 0.15);
             bolt.lineTo(cx + r * 0.02, cy - r * 0.15);
             bolt.closeSubpath();
             // Four times a second the bolt switches between full and 55 % opacity.
             p.setOpacity(std::fmod(t, 0.5) < 0.25 ? 1.0 : 0.55);
             p.fillPath(bolt, QColor(255, 240, 80));
         })},
        {3, "check", "Check mark", "对勾", shape([](QPainter& p, double cx, double cy, double r, double t) {
             // The mark draws itself in the first 0.6 s of each second and then stays complete
             // until the next.
             const double k = ease(std::fmod(t, 1.0) / 0.6);
             p.setPen(QPen(QColor(60, 220, 120), r * 0.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             QPainterPath path;
             path.moveTo(cx - r * 0.6, cy);
             path.lineTo(cx - r * 0.15, cy + r * 0.45);
             path.lineTo(cx + r * 0.65, cy - r * 0.45);
             const double len = path.length() * k;
             QPainterPath part;
             part.moveTo(path.pointAtPercent(0));
             // Copies the finished part of the mark as short lines, one for each 2 % of its
             // length. Lengths are turned into path percentages first, because pointAtPercent
             // doesn't take a length.
             for (double s = 0.02; s <= 1.0001; s += 0.02) {
                 if (path.length() * s > len) break;
                 part.lineTo(path.pointAtPercent(path.percentAtLength(path.length() * s)));
             }
             p.drawPath(part);
         })},
        {3, "wow_bubble", "Wow bubble", "哇气泡", shape([](QPainter& p, double cx, double cy, double r, double t) {
             const double k = 0.9 + 0.1 * std::sin(t * M_PI * 4);
             p.setPen(QPen(Qt::black, 4));
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(cx, cy - r * 0.1), r * k, r * 0.7 * k);
             centredText(p, QRectF(cx - r, cy - r * 0.5, 2 * r, r * 0.8), "WOW!", r * 0.45 * k, QColor(230, 40, 40));
         })},
        {3, "balloon", "Balloon", "气球", shape([](QPainter& p, double cx, double cy, double r, double t) {
             // The balloon drifts upwards, hence the minus. Within the two-second clip the factor
             // reaches at most 0.6, so it doesn't jump back.
             const double dy = -std::fmod(t * 0.3, 1.0) * r * 0.4;
             p.setPen(QPen(QColor(220, 220, 220), 2));
             p.drawLine(QPointF(cx, cy + r * 0.45 + dy), QPointF(cx + std::sin(t * 3) * 10, cy + r + dy));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(240, 70, 70));
             p.drawEllipse(QPointF(cx, cy - r * 0.1 + dy), r * 0.45, r * 0.55);
         })},
    };
    bool ok = true;
    for (const S& s : items) {
        const QString folder = c.item(s.category, s.name, s.en, s.zh);
        // The clip has 50 frames of 240 × 240. The thumbnail is drawn afresh at its own size for
        // 0.3 s, where, for example, the check mark is half drawn.
        ok = ok && encodeWithAlpha(folder + "/" + s.name + ".webm", 240, 240, 25, 2.0, s.draw) &&
             saveImage(renderTransparent(160, 160, 0.3, s.draw), folder + "/thumb.png");
    }
    // Served as a package with its top folder: a still picture, a magenta disc with a white star.
    const Draw badge = shape([](QPainter& p, double cx, double cy, double r, double) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 30, 200));
        // The disc is 1.3 times the usual radius, 112 px in a 240 px picture, which still leaves a
        // small margin to the edge.
        p.drawEllipse(QPointF(cx, cy), r * 1.3, r * 1.3);
        p.fillPath(starPath(cx, cy, r * 0.8, 5, 0.45), Qt::white);
    });
    const QString badgeFolder = c.packagedItem(
        3, "badge", "Badge", "徽章", {{"badge.png", encodedImage(renderTransparent(240, 240, 0, badge), "png")}}, &ok);
    ok = ok && saveImage(renderTransparent(160, 160, 0, badge), badgeFolder + "/thumb.png");
    return ok && c.write();
}

bool makeClipAnimations(const QString& bundle, const QString& animations) {
    Catalogue c(bundle, "mediaAnimate");
    c.category(2, "In", "入场");
    c.category(3, "Out", "出场");
    c.category(4, "Loop", "循环");
    bool ok = true;
    // Sorted by name, because item ids follow the order of the calls and mustn't depend on how the
    // file system lists its folders.
    QStringList names = QDir(animations).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        QFile config(animations + "/" + name + "/config.json");
        // A folder without a readable config.json is passed over without an error.
        if (!config.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray bytes = config.readAll();
        const QString kind = QJsonDocument::fromJson(bytes).object().value("kind").toString();
        // Anything but "in" and "out" ends up under Loop, a missing kind or a file that isn't
        // valid JSON included.
        const int category = kind == "in" ? 2 : kind == "out" ? 3 : 4;
        // "slide_up" becomes "Slide up", used as the name in each language. A folder name is never
        // empty, so there is a first letter to raise.
        QString label = name;
        label.replace('_', ' ');
        label[0] = label[0].toUpper();
        const QString folder = c.item(category, name, label, label);
        // The settings are copied byte for byte; the parsed form above served only to find the
        // category.
        ok = ok && writeText(folder + "/config.json", bytes) &&
             saveImage(render(160, 90, 0, [label](QPainter& p, int w, int h, double) {
                           p.fillRect(0, 0, w, h, QColor(40, 44, 52));
                           p.fillRect(QRectF(w * 0.3, h * 0.2, w * 0.4, h * 0.45), QColor(90, 150, 230));
                           centredText(p, QRectF(0, h * 0.68, w, h * 0.3), label, h * 0.14, Qt::white, false);
                       }),
                       folder + "/thumb.jpg");
    }
    // Served as a package of its settings alone: the clip drops in from above and settles.
    const QJsonObject drop{{"name", "drop_in"}, {"kind", "in"},
                           {"keyframes", QJsonArray{QJsonObject{{"t", 0}, {"y", -1}, {"scale", 0.6}, {"ease", "out"}},
                                                    QJsonObject{{"t", 1}, {"y", 0}, {"scale", 1}}}}};
    // The keyframes go into the package as 2_drop_in.zip, with config.json at its root.
    const QString dropFolder = c.packagedItem(2, "drop_in", "Drop in", "落入",
                                              {{"config.json", QJsonDocument(drop).toJson()}}, &ok);
    ok = ok && saveImage(render(160, 90, 0, [](QPainter& p, int w, int h, double) {
                             p.fillRect(0, 0, w, h, QColor(40, 44, 52));
                             p.fillRect(QRectF(w * 0.35, h * 0.1, w * 0.3, h * 0.35), QColor(90, 150, 230));
                             centredText(p, QRectF(0, h * 0.68, w, h * 0.3), "Drop in", h * 0.14, Qt::white, false);
                         }),
                         dropFolder + "/thumb.jpg");
    return ok && c.write();
}

// ---- the material server's content ---------------------------------------------------------

double note(int semitone) { return 440.0 * std::pow(2.0, semitone / 12.0); }

// A loop of a chord progression with a plucked voice and a soft pad.
Sound chordLoop(std::vector<std::vector<int>> chords, double bpm, double brightness) {
    // Captures copies of the chords and numbers, so the sound can be kept in the track table.
    // Neither the progression nor any chord may be empty, as both sizes are used as divisors.
    return [=](double t, int ch) {
        const double beat = 60.0 / bpm;
        // Four beats to a bar and one chord per bar, starting over after the last. At 120 bpm a
        // bar is 2 s, so four chords fill the eight seconds exactly; at 80 bpm only the first
        // three are heard.
        const int bar = int(t / (beat * 4)) % int(chords.size());
        const double inBeat = std::fmod(t, beat);
        float v = 0;
        const auto& chord = chords[size_t(bar)];
        for (size_t i = 0; i < chord.size(); ++i) {
            const double f = note(chord[i]);
            // The pad swells between 20 % and 100 % every four seconds. Adding the channel number
            // to the phase makes left and right swell at different moments, which gives width.
            v += float(0.06 * std::sin(2 * M_PI * f * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.25 * t + ch)));
        }
        const int arp = int(t / (beat / 2)) % int(chord.size());
        // The pluck dies away from each beat, while the note changes every half beat, so the
        // second note of a beat starts already faded. At 80 bpm and brightness 0.2 it has about 14
        // % left.
        const double pluck = std::exp(-inBeat * (4 + brightness * 6));
        // Played an octave (12 semitones) above the chord. With three pad voices of 0.06 the sum
        // peaks at 0.36, well below the limit in encode().
        v += float(0.18 * pluck * std::sin(2 * M_PI * note(chord[size_t(arp)] + 12) * t));
        return v;
    };
}

bool makeServer(const QString& root) {
    // Two sound catalogues and one list for speech are added to the folder in which the catalogue
    // functions have already put their packages.
    QDir dir(root);
    bool ok = true;
    struct Track {
        const char* category;
        const char* name;
        const char* en;
        const char* zh;
        double seconds;
        Sound sound;
    };
    // Makes a two-channel sound from a function of time alone, the same in both channels and
    // silent after its length. The length is given again in the table, where it sets how much is
    // encoded.
    auto sfx = [](std::function<double(double)> f, double seconds) {
        return Sound([f, seconds](double t, int) { return t < seconds ? float(f(t)) : 0.0f; });
    };
    const std::vector<Track> music = {
        {"1", "calm_morning", "Calm morning", "宁静清晨", 8, chordLoop({{-9, -5, -2}, {-4, 0, 3}, {-7, -3, 0}, {-2, 2, 5}}, 80, 0.2)},
        {"1", "evening_walk", "Evening walk", "傍晚漫步", 8, chordLoop({{-12, -8, -5}, {-7, -3, 0}, {-10, -5, -1}, {-5, -1, 2}}, 70, 0.1)},
        {"1", "soft_rain", "Soft rain", "细雨", 8, chordLoop({{-9, -5, 0}, {-11, -7, -2}, {-14, -9, -5}, {-12, -7, -4}}, 64, 0.0)},
        {"2", "sunny_day", "Sunny day", "晴天", 8, chordLoop({{-9, -5, -2}, {-2, 2, 5}, {-4, 0, 3}, {-7, -3, 0}}, 120, 0.8)},
        {"2", "road_trip", "Road trip", "公路旅行", 8, chordLoop({{-5, -1, 2}, {0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}}, 128, 1.0)},
        {"2", "party", "Party", "派对", 8, chordLoop({{-9, -5, -2}, {-7, -3, 0}, {-4, 0, 3}, {-2, 2, 5}}, 140, 1.0)},
    };
    const std::vector<Track> effects = {
        {"1", "click", "Click", "点击", 0.3, sfx([](double t) { return 0.8 * std::exp(-t * 80) * std::sin(2 * M_PI * 2000 * t); }, 0.3)},
        {"1", "pop", "Pop", "啵", 0.4, sfx([](double t) { return 0.7 * std::exp(-t * 25) * std::sin(2 * M_PI * (600 - 800 * t) * t); }, 0.4)},
        {"1", "ding", "Ding", "叮", 1.2, sfx([](double t) { return 0.5 * std::exp(-t * 3) * (std::sin(2 * M_PI * 1318.5 * t) + 0.4 * std::sin(2 * M_PI * 2637 * t)); }, 1.2)},
        {"1", "rise", "Rise", "上升", 1.0, sfx([](double t) { return 0.4 * std::sin(2 * M_PI * (300 + 600 * t) * t) * std::min(1.0, (1 - t) * 5); }, 1.0)},
        {"1", "fall", "Fall", "下降", 1.0, sfx([](double t) { return 0.4 * std::sin(2 * M_PI * (900 - 450 * t) * t) * std::min(1.0, (1 - t) * 5); }, 1.0)},
        {"2", "whoosh", "Whoosh", "嗖", 0.8, sfx([](double t) {
             // Two fast sines with a wandering phase sound like noise but give the same samples
             // each run. The slow half sine after them fades it in and out over the 0.8 s.
             const double noise = std::sin(t * 12345.678 * (1 + std::sin(t * 97))) * std::sin(t * 7777.7);
             return 0.5 * noise * std::sin(M_PI * t / 0.8);
         }, 0.8)},
        {"2", "heartbeat", "Heartbeat", "心跳声", 1.6, sfx([](double t) {
             // Two thumps per 0.8 s cycle, one at its start and a weaker one 0.25 s later; the 1.6
             // s file holds two cycles.
             const double k = std::fmod(t, 0.8);
             return 0.8 * (std::exp(-k * 30) + 0.7 * std::exp(-std::abs(k - 0.25) * 30)) * std::sin(2 * M_PI * 55 * t);
         }, 1.6)},
        {"2", "chime", "Chime", "风铃", 2.0, sfx([](double t) {
             double v = 0;
             for (int i = 0; i < 4; ++i) {
                 const double s = t - i * 0.2;
                 // Four notes enter 0.2 s apart, each with its own clock s. Before its entry s is
                 // negative, and the decay term would grow instead of fade, so the note is left
                 // out.
                 if (s > 0) v += 0.25 * std::exp(-s * 2.5) * std::sin(2 * M_PI * note(3 + i * 4 + 12) * s);
             }
             return v;
         }, 2.0)},
    };
    // Encodes the tracks and writes their lists. It captures ok by reference, so a failure in the
    // first call also stops the encoding in the second.
    auto writeCatalogue = [&](const QString& type, const std::vector<Track>& tracks,
                              const std::vector<std::pair<QString, QString>>& categoryNames) {
        dir.mkpath(type);
        dir.mkpath("files/" + type);
        QJsonArray categories;
        for (size_t i = 0; i < categoryNames.size(); ++i) {
            // Category ids come from the position in the name list, starting at 1. A track's
            // category text must match one of them, or the track is left out.
            const QString id = QString::number(i + 1);
            categories.append(QJsonObject{{"id", id}, {"name", categoryNames[i].first}, {"type", type},
                                          {"updatetime", "1"}, {"count", 0},
                                          {"alias_list", alias(categoryNames[i].first, categoryNames[i].second)}});
            QJsonArray items;
            int n = 0;
            for (const Track& t : tracks) {
                if (id != t.category) {
                    continue;
                }
                // The marker {{BASE}} goes into the JSON as it is, since this program doesn't know
                // at which address the content will be served.
                const QString file = QString("%1/files/%2/%3.mp3").arg("{{BASE}}", type, t.name);
                // Zero width, height and frame rate select sound alone, which encode() writes as
                // MP3.
                ok = ok && encode(dir.filePath(QString("files/%1/%2.mp3").arg(type, t.name)), 0, 0, 0, t.seconds,
                                  nullptr, t.sound);
                // The category id followed by a two-digit running number: the third track of
                // category 1 gets "103". The same counter later becomes the category's count.
                items.append(QJsonObject{{"id", QString("%1%2").arg(id).arg(++n, 2, 10, QChar('0'))},
                                         {"category", id}, {"name", t.en}, {"file", file}, {"updatetime", "1"},
                                         {"alias_list", alias(t.en, t.zh)}});
            }
            // The number of items is known only now. last() gives a copy, so the changed object
            // has to be put back into the array.
            QJsonObject category = categories.last().toObject();
            category["count"] = n;
            categories.replace(categories.size() - 1, category);
            ok = ok && writeJson(dir.filePath(QString("%1/appdata_%2.json").arg(type, id)), items);
        }
        ok = ok && writeJson(dir.filePath(type + "/typedata.json"), categories);
    };
    writeCatalogue("cloud_music", music, {{"Calm", "舒缓"}, {"Upbeat", "欢快"}});
    writeCatalogue("audio", effects, {{"Interface", "界面"}, {"Ambience", "氛围"}});

    // Background music of text to speech: the same music, by category number.
    QJsonObject bg;
    // Nothing is encoded here: the entries point to the MP3 files already made for cloud_music.
    // The ids and names repeat those of that catalogue and must be kept in step by hand.
    for (const char* id : {"1", "2"}) {
        QJsonArray list;
        for (const Track& t : music) {
            if (QString(t.category) == id) {
                list.append(QJsonObject{{"name", t.en}, {"url", QString("{{BASE}}/files/cloud_music/%1.mp3").arg(t.name)},
                                        {"iconString", ""}});
            }
        }
        bg[id] = QJsonObject{{"name", QString(id) == "1" ? "Calm" : "Upbeat"}, {"list", list}};
    }
    return ok && writeJson(dir.filePath("bgmusic.json"), bg);
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform when it is made. With
    // "offscreen" the program needs no display, yet can still draw text, which requires a
    // QGuiApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zv-material-gen <animations folder> <output folder>\n");
        // 2 means wrong use; 1, further down, means that making or moving the content failed.
        return 2;
    }
    const QString animations = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    // Written beside the target and swapped in at the end, so a failed run leaves the old content.
    const QString staging = out + "/.materials-staging";
    // Clears what an interrupted run may have left, so that old files don't end up in the new
    // content. Nothing happens if the folder doesn't exist.
    QDir(staging).removeRecursively();
    const QString bundle = staging + "/Materials.bundle";
    const QString server = staging + "/MaterialServer";
    QDir().mkpath(bundle);
    QDir().mkpath(server);
    // Must be set before the chain below, where the first packaged item is made by makeTexts.
    serverRoot() = server;
    // Stops at the first function that fails; each has already printed its reason.
    const bool ok = makeOpenings(bundle) && makeBackdrops(bundle) && makeTexts(bundle) && makeEffects(bundle) &&
                    makeTransitions(bundle) && makeFilters(bundle) && makeOverlays(bundle) && makeStickers(bundle) &&
                    makeClipAnimations(bundle, animations) && makeServer(server);
    if (!ok) {
        QDir(staging).removeRecursively();
        return 1;
    }
    for (const QString& name : {QStringLiteral("Materials.bundle"), QStringLiteral("MaterialServer")}) {
        // The old folder has to go first, because rename doesn't replace an existing one. As
        // staging lies inside the output folder, the move normally stays on one file system and
        // needs no copying.
        QDir(out + "/" + name).removeRecursively();
        if (!QDir().rename(staging + "/" + name, out + "/" + name)) {
            std::fprintf(stderr, "zv-material-gen: cannot move %s into place\n", qPrintable(name));
            return 1;
        }
    }
    // Both results have been moved out by now, so this removes only the emptied staging folder.
    QDir(staging).removeRecursively();
    return 0;
}
