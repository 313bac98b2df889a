// "zv_caption_row" (producer): one track of painted captions (services.h). A caption made an item of
// its own (a producer through the loader with its normalisers, a cut, a placement filter) cost a
// hundred kilobytes and more, so ten thousand subtitles held more than a gigabyte. A row holds what
// each caption is made of and, asked for a frame, gives the picture of the caption at that position
// with the caption's placement and animation settings on the frame, as the item's filters would.
// The loader's normalisers, attached once to the row, scale and convert the picture for the
// compositor as they did for each item, so a caption looks the same either way. A picture file is
// not shown on a row: its item's picture producer scales it itself, the normalisers differently.
#include "effects/fx_services.h"
#include "services.h"

#include <framework/mlt.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace zv::engine {
namespace {

using Entries = std::vector<CaptionRowEntry>;

struct Row {
    std::shared_ptr<const Entries> entries = std::make_shared<Entries>();
};

// What a frame needs of its picture: the frame may outlive the row that made it.
struct Shown {
    std::string picture;
    int w = 0, h = 0;
};

void dropShown(void* s) {
    delete static_cast<Shown*>(s);
}

int getImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int) {
    const auto* s =
        static_cast<const Shown*>(mlt_properties_get_data(MLT_FRAME_PROPERTIES(frame), "zv.caption.shown", nullptr));
    const std::shared_ptr<const CaptionPicture> picture = s ? captionPicture(s->picture, s->w, s->h) : nullptr;
    if (!picture)
        return 1;
    const int size = s->w * s->h * 4;
    auto* buf = static_cast<uint8_t*>(mlt_pool_alloc(size));
    if (!buf)
        return 1;
    std::memcpy(buf, picture->rgba.data(), size_t(size));
    mlt_frame_set_image(frame, buf, size, mlt_pool_release);
    *image = buf;
    *format = mlt_image_rgba;
    *width = s->w;
    *height = s->h;
    mlt_properties fp = MLT_FRAME_PROPERTIES(frame);
    mlt_properties_set_int(fp, "width", s->w);
    mlt_properties_set_int(fp, "height", s->h);
    mlt_properties_set_int(fp, "format", mlt_image_rgba);
    return 0;
}

// The caption at `pos`, or null between captions.
const CaptionRowEntry* entryAt(const Entries& entries, int pos) {
    auto it =
        std::upper_bound(entries.begin(), entries.end(), pos, [](int p, const CaptionRowEntry& e) { return p < e.at; });
    if (it == entries.begin())
        return nullptr;
    --it;
    return pos < it->at + it->len ? &*it : nullptr;
}

// The placement a "zv_place" filter puts on an item's frames, written the same way: each value
// through MLT's own text form, every key present.
void place(mlt_properties fp, const CaptionRowEntry& e) {
    mlt_properties p = mlt_properties_new();
    mlt_properties_set_double(p, "zv.left", e.left);
    mlt_properties_set_double(p, "zv.top", e.top);
    mlt_properties_set_double(p, "zv.right", e.right);
    mlt_properties_set_double(p, "zv.bottom", e.bottom);
    mlt_properties_set_int(p, "zv.angle", e.angle);
    mlt_properties_set_int(p, "zv.flip", 0);
    mlt_properties_set_double(p, "zv.opacity", 1.0);
    mlt_properties_set_int(p, "blend_mode", 0);
    mlt_properties_set_int(p, "zv.srcw", e.w);
    mlt_properties_set_int(p, "zv.srch", e.h);
    for (const PlacementKey& k : kPlacementKeys) {
        const char* v = std::strcmp(k.name, "zv.skip") == 0 ? "0" : mlt_properties_get(p, k.name);
        mlt_properties_set(fp, std::strcmp(k.name, "blend_mode") ? k.name : "zv.blend_mode", v ? v : k.fallback);
    }
    mlt_properties_set_int(fp, "zv.placed", 1);
    mlt_properties_close(p);
}

int getFrame(mlt_producer producer, mlt_frame_ptr out, int) {
    const std::shared_ptr<const Entries> entries = static_cast<const Row*>(producer->child)->entries;
    mlt_frame frame = mlt_frame_init(MLT_PRODUCER_SERVICE(producer));
    if (!frame)
        return 1;
    const mlt_position pos = mlt_producer_position(producer);
    mlt_frame_set_position(frame, pos);
    mlt_properties fp = MLT_FRAME_PROPERTIES(frame);
    mlt_properties_set_int(fp, "test_audio", 1);
    const CaptionRowEntry* e = entryAt(*entries, int(pos));
    if (!e) {
        // nothing shown here: what a track's blank gives, and the compositor leaves A as it is
        mlt_properties_set_int(fp, "test_image", 1);
        mlt_properties_set_int(fp, "zv.placed", 1);
        mlt_properties_set_int(fp, "zv.skip", 1);
        *out = frame;
        mlt_producer_prepare_next(producer);
        return 0;
    }
    showCaptionPicture(frame, e->picture, e->w, e->h);
    place(fp, *e);
    if (e->motion > 0 && e->motionUs > 0) {
        mlt_properties_set_int(fp, zvfx::kCaptionMotion, e->motion);
        mlt_properties_set_int64(fp, zvfx::kCaptionDurationUs, e->motionUs);
        mlt_properties_set_int(fp, zvfx::kCaptionOffset, int(pos) - e->at);
        mlt_properties_set_double(fp, zvfx::kCaptionBoxW, e->boxW);
        mlt_properties_set_double(fp, zvfx::kCaptionBoxH, e->boxH);
    }
    *out = frame;
    mlt_producer_prepare_next(producer);
    return 0;
}

void* initProducer(mlt_profile, mlt_service_type, const char*, const void*) {
    mlt_producer producer = newOwnProducer(new Row, getFrame, closeOwnProducer<Row>);
    if (!producer)
        return nullptr;
    mlt_properties pp = MLT_PRODUCER_PROPERTIES(producer);
    mlt_properties_set(pp, "resource", "zv_caption_row");
    mlt_properties_set_int(pp, "zv.caption_row", 1);
    mlt_properties_set_int(pp, "meta.media.progressive", 1);
    mlt_properties_set_double(pp, "aspect_ratio", 1.0);
    mlt_properties_set_position(pp, "length", 1);
    mlt_properties_set_position(pp, "out", 0);
    return producer;
}

Row* rowOf(mlt_producer p) {
    if (!p || p->get_frame != getFrame)
        return nullptr;
    return static_cast<Row*>(p->child);
}

} // namespace

void showCaptionPicture(mlt_frame frame, const std::string& picture, int w, int h) {
    mlt_properties fp = MLT_FRAME_PROPERTIES(frame);
    mlt_properties_set_data(fp, "zv.caption.shown", new Shown{picture, w, h}, 0, dropShown, nullptr);
    mlt_properties_set_int(fp, "progressive", 1);
    mlt_properties_set_double(fp, "aspect_ratio", 1.0);
    mlt_properties_set_int(fp, "width", w);
    mlt_properties_set_int(fp, "height", h);
    mlt_properties_set_int(fp, "meta.media.width", w);
    mlt_properties_set_int(fp, "meta.media.height", h);
    mlt_properties_set_int(fp, "test_image", 0);
    mlt_frame_push_get_image(frame, getImage);
}

void registerCaptionRowProducer(mlt_repository repo) {
    mlt_repository_register(repo, mlt_service_producer_type, "zv_caption_row", (mlt_register_callback)initProducer);
}

bool setCaptionRowEntries(mlt_producer producer, std::vector<CaptionRowEntry> entries) {
    Row* row = rowOf(producer);
    if (!row)
        return false;
    const int end = entries.empty() ? 1 : std::max(1, entries.back().at + entries.back().len);
    row->entries = std::make_shared<const Entries>(std::move(entries));
    mlt_properties pp = MLT_PRODUCER_PROPERTIES(producer);
    mlt_properties_set_position(pp, "length", end);
    mlt_properties_set_position(pp, "out", end - 1);
    return true;
}

void forEachCaptionRowEntry(mlt_producer producer, const std::function<void(const CaptionRowEntry&)>& fn) {
    if (Row* row = rowOf(producer))
        for (const CaptionRowEntry& e : *row->entries)
            fn(e);
}

} // namespace zv::engine
