/*
 * Turns pushed PCM and BGRA pictures into one finished media file, and exposes that through C
 * functions that look a recorder up by handle. The setters only store values; start() builds the
 * muxer, the encoders, the resampler and the scaler from them, so settings marked setup-only are
 * refused afterwards. Sound goes from carry_ through swr_ and fifo_ to aenc_, pictures through
 * sws_ to venc_, and both end in out_. Each stream is closed by its own trailer call, and
 * whichever comes last writes the file's end. state_ decides which calls are accepted, and mutex_
 * guards it together with the pipeline.
 */
#include "encoder.h"

#include "rdve.h"
#include "registry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace zv::engine {

namespace {

// Ignores case, so "a.MP3" counts too. The answer picks both the container and the audio encoder,
// and it rules out pictures.
bool hasMp3Extension(const std::string& p) {
    return p.size() >= 4 && strcasecmp(p.c_str() + p.size() - 4, ".mp3") == 0;
}

// AV_SAMPLE_FMT_NONE doubles as the "unknown code" answer that setAudioSource() tests for. The
// formats are the packed ones, which is why pushAudio() passes a single plane.
AVSampleFormat sourceFormat(int code) {
    switch (code) {
    case 1:
        return AV_SAMPLE_FMT_S16;
    case 2:
        return AV_SAMPLE_FMT_S32;
    case 3:
        return AV_SAMPLE_FMT_FLT;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

} // namespace

// A recorder dropped while encoding still gets its file completed, because close() runs the
// trailers.
MediaRecorder::~MediaRecorder() {
    close();
}

// Expands to plain statements, not a block, so the lock lives until the setter returns and covers
// its assignments. Setters check their arguments first, so a bad value reports RDVE_E_ARG even
// after start().
#define ZV_SETUP_ONLY()                                                                                                \
    std::lock_guard<std::mutex> lock(mutex_);                                                                          \
    if (state_ != State::Setup)                                                                                        \
    return RDVE_E_STATE

int MediaRecorder::setOutputPath(const char* path) {
    if (!path || !*path)
        return RDVE_E_ARG;
    ZV_SETUP_ONLY();
    path_ = path;
    return RDVE_OK;
}

int MediaRecorder::setAudioSource(int channels, int sampleRate, int sampleFormat) {
    if (channels < 1 || channels > 8 || sampleRate < 8000 || sampleRate > 192000 ||
        sourceFormat(sampleFormat) == AV_SAMPLE_FMT_NONE)
        return RDVE_E_ARG;
    ZV_SETUP_ONLY();
    srcChannels_ = channels;
    srcRate_ = sampleRate;
    srcFormat_ = sampleFormat;
    return RDVE_OK;
}

int MediaRecorder::setAudioBitrate(double hundredthsKbps) {
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected as
    // well; isfinite() then catches infinity.
    if (!(hundredthsKbps > 0) || !std::isfinite(hundredthsKbps))
        return RDVE_E_ARG;
    ZV_SETUP_ONLY();
    // 12800 gives 128; 500 gives 5, which is raised to 32; 50000 gives 500, which is lowered to
    // 320.
    kbps_ = int(std::clamp(std::lround(hundredthsKbps / 100.0), 32L, 320L));
    return RDVE_OK;
}

// Narrower than the range allowed for the source: openAudio() sets up swr_ to resample and remix,
// so 8 channels at 192000 Hz can still be recorded as stereo at 48000 Hz.
int MediaRecorder::setAudioEncode(int channels, int sampleRate) {
    if (channels < 1 || channels > 2 || sampleRate < 8000 || sampleRate > 48000)
        return RDVE_E_ARG;
    ZV_SETUP_ONLY();
    encChannels_ = channels;
    encRate_ = sampleRate;
    return RDVE_OK;
}

// Not restricted to setup: pushAudio() reads the limit on each push, so a change during recording
// applies from the next one.
int MediaRecorder::setLimitTime(int64_t ms) {
    if (ms < 0)
        return RDVE_E_ARG;
    std::lock_guard<std::mutex> lock(mutex_);
    limitMs_ = ms;
    return RDVE_OK;
}

int MediaRecorder::setLimitSize(int64_t bytes) {
    if (bytes < 0)
        return RDVE_E_ARG;
    std::lock_guard<std::mutex> lock(mutex_);
    limitBytes_ = bytes;
    return RDVE_OK;
}

// A width above 0 is also what makes start() open a video stream; without this call the recording
// is sound only.
int MediaRecorder::setImageSize(int w, int h) {
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return RDVE_E_ARG;
    ZV_SETUP_ONLY();
    imgW_ = w;
    imgH_ = h;
    return RDVE_OK;
}

// Nothing is stored, since the scaler's input is fixed to BGRA in openVideo(); the call only
// confirms that the caller agrees.
int MediaRecorder::setImageFormat(int format) {
    if (format != 1000)
        return RDVE_E_UNSUPPORTED;
    ZV_SETUP_ONLY();
    return RDVE_OK;
}

int MediaRecorder::setOutputSize(int w, int h) {
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return RDVE_E_ARG;
    ZV_SETUP_ONLY();
    outW_ = w;
    outH_ = h;
    return RDVE_OK;
}

int MediaRecorder::setFps(double fps) {
    if (!(fps > 0 && fps <= 240))
        return RDVE_E_ARG;
    ZV_SETUP_ONLY();
    fps_ = fps;
    return RDVE_OK;
}

int MediaRecorder::setVideoBitrate(double value) {
    if (!(value > 0) || !std::isfinite(value))
        return RDVE_E_ARG;
    ZV_SETUP_ONLY();
    // 4000 becomes 4000000 bit/s, while 10000 is already taken as bit/s and stays 10000.
    videoBps_ = value < 10000 ? int64_t(value * 1000) : int64_t(value);
    return RDVE_OK;
}

#undef ZV_SETUP_ONLY

// Needs out_ open, because the encoder's stream is added to its context. Called by start() with
// the lock held.
int MediaRecorder::openAudio() {
    const bool mp3 = hasMp3Extension(path_);
    // The MP3 path prefers libmp3lame by name and falls back to whatever MP3 encoder the FFmpeg
    // build offers.
    const AVCodec* c = mp3 ? avcodec_find_encoder_by_name("libmp3lame") : avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!c && mp3)
        c = avcodec_find_encoder(AV_CODEC_ID_MP3);
    if (!c)
        return RDVE_E_UNSUPPORTED;
    if (ff::openAudioEncoder(c, out_.ctx(), encRate_, encChannels_, int64_t(kbps_) * 1000, aenc_, ast_) < 0)
        return RDVE_E_UNSUPPORTED;
    AVCodecContext* e = aenc_.get();

    // Only a channel count is known for the source, so FFmpeg's default layout for that count is
    // assumed, for example left and right for 2.
    AVChannelLayout in{};
    av_channel_layout_default(&in, srcChannels_);
    SwrContext* s = nullptr;
    int err = swr_alloc_set_opts2(&s, &e->ch_layout, e->sample_fmt, e->sample_rate, &in, sourceFormat(srcFormat_),
                                  srcRate_, 0, nullptr);
    av_channel_layout_uninit(&in);
    // Ownership passes to swr_ before the error check, so the early return below cannot leak the
    // context.
    swr_.reset(s);
    if (err < 0 || swr_init(s) < 0)
        return RDVE_E_UNSUPPORTED;
    // Holds samples already in the encoder's format and rate. 4096 is only the initial capacity;
    // an FFmpeg audio FIFO grows when more is written.
    fifo_.reset(av_audio_fifo_alloc(e->sample_fmt, encChannels_, 4096));
    return fifo_ ? RDVE_OK : RDVE_E_STATE;
}

// Needs out_ open and the image size set. A failure may leave venc_ half set up; start() resets
// it.
int MediaRecorder::openVideo() {
    const AVCodec* c = avcodec_find_encoder_by_name("libx264");
    if (!c)
        c = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!c)
        return RDVE_E_UNSUPPORTED;
    venc_.reset(avcodec_alloc_context3(c));
    AVCodecContext* e = venc_.get();
    // 4:2:0 chroma covers 2x2 pixel blocks, so odd sizes are rounded down: 1081 becomes 1080. A
    // size of 1 becomes 0 and is refused below.
    e->width = (outW_ > 0 ? outW_ : imgW_) & ~1;
    e->height = (outH_ > 0 ? outH_ : imgH_) & ~1;
    if (e->width <= 0 || e->height <= 0)
        return RDVE_E_ARG;
    e->pix_fmt = AV_PIX_FMT_YUV420P;
    // Millisecond ticks let pushVideo() use the caller's timestamps as pts without conversion.
    e->time_base = AVRational{1, 1000};
    e->framerate = av_d2q(fps_, 1000);
    e->bit_rate = videoBps_;
    // A keyframe at least every two seconds at the nominal rate: 25 fps gives 50 frames. At 0.1
    // fps the product rounds to 0, which max() lifts to 1.
    e->gop_size = std::max(1, int(std::lround(fps_ * 2)));
    e->colorspace = AVCOL_SPC_BT709;
    e->color_primaries = AVCOL_PRI_BT709;
    e->color_trc = AVCOL_TRC_BT709;
    // Containers such as MP4 keep the codec headers once in the file header, not in the packets.
    // The flag has to be set before avcodec_open2(), which produces those headers.
    if (out_.ctx()->oformat->flags & AVFMT_GLOBALHEADER)
        e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "preset", "veryfast", 0);
    int err = avcodec_open2(e, c, &opts);
    av_dict_free(&opts);
    if (err < 0)
        return RDVE_E_UNSUPPORTED;
    // The stream is made after the encoder is opened, so the copied parameters include the headers
    // that opening generated.
    vst_ = avformat_new_stream(out_.ctx(), nullptr);
    if (!vst_ || avcodec_parameters_from_context(vst_->codecpar, e) < 0)
        return RDVE_E_STATE;
    vst_->time_base = e->time_base;
    sws_.reset(sws_getContext(imgW_, imgH_, AV_PIX_FMT_BGRA, e->width, e->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                              nullptr, nullptr, nullptr));
    if (!sws_)
        return RDVE_E_UNSUPPORTED;
    const int* coef = sws_getCoefficients(SWS_CS_ITU709);
    // Converts full-range RGB to limited-range YUV with BT.709 coefficients, matching the colour
    // tags set on the encoder. Without it swscale would use its default matrix and colours would
    // shift. The last three values mean neutral brightness, contrast and saturation (1 << 16 is
    // 1.0).
    sws_setColorspaceDetails(sws_.get(), coef, 1, coef, 0, 0, 1 << 16, 1 << 16);
    return RDVE_OK;
}

// Runs once: success moves to Encoding, and a failure while opening moves to Failed, after which
// setters and start() are refused. An empty path returns earlier and leaves the recorder in Setup,
// so the caller can set one and try again.
int MediaRecorder::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::Setup)
        return RDVE_E_STATE;
    if (path_.empty())
        return RDVE_E_ARG;
    pkt_ = ff::makePacket();
    const bool video = imgW_ > 0 && !hasMp3Extension(path_);
    int r = out_.open(path_, hasMp3Extension(path_) ? "mp3" : nullptr) < 0 ? RDVE_E_IO : RDVE_OK;
    if (r == RDVE_OK && video)
        r = openVideo();
    if (r == RDVE_OK)
        r = openAudio();
    // The header comes after both streams exist, because a muxer fixes its stream list when it
    // writes the header.
    if (r == RDVE_OK && avformat_write_header(out_.ctx(), nullptr) < 0)
        r = RDVE_E_IO;
    if (r != RDVE_OK) {
        out_.discard();
        aenc_.reset();
        venc_.reset();
        state_ = State::Failed;
        return r;
    }
    out_.headerWritten = true;
    // With no video stream there is no video trailer to wait for, so the audio trailer alone can
    // finish the file.
    videoEnded_ = !video;
    state_ = State::Encoding;
    return RDVE_OK;
}

int MediaRecorder::writeAudio(bool flush) {
    return ff::encodeFifo(aenc_.get(), fifo_.get(), flush, samplesEncoded_, out_.ctx(), ast_, pkt_.get());
}

// Gives up on the recording for good; no method leads out of Failed. The caller must already hold
// mutex_, as with writeAudio() and finishIfEnded().
void MediaRecorder::fail() {
    out_.discard();
    aenc_.reset();
    venc_.reset();
    state_ = State::Failed;
}

int MediaRecorder::pushAudio(const uint8_t* data, int size) {
    if (!data || size < 0)
        return RDVE_E_ARG;
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::Encoding || audioEnded_)
        return RDVE_E_STATE;
    const int bytesPerFrame = srcChannels_ * av_get_bytes_per_sample(sourceFormat(srcFormat_));
    // New bytes are joined to the remainder of the last push. With stereo s32 a sample frame is 8
    // bytes: a push of 20 bytes yields 2 frames and leaves 4 bytes, and a next push of 12
    // completes 2 more.
    carry_.insert(carry_.end(), data, data + size);
    int frames = int(carry_.size() / size_t(bytesPerFrame));
    if (frames == 0)
        return RDVE_OK;
    // The limits drop sound beyond them; the file stays valid.
    if (limitMs_ > 0) {
        // Counted in source samples: a 1000 ms limit at 44100 Hz with 44000 taken leaves room for
        // 100, so a push of 441 keeps 100. If the limit was lowered below what is already
        // recorded, room is negative and clamps to 0.
        int64_t room = av_rescale(limitMs_, srcRate_, 1000) - samplesIn_;
        frames = int(std::clamp<int64_t>(room, 0, frames));
    }
    // Tested before this push is encoded, so the file can pass the limit by what is still written
    // afterwards, trailer included. Pictures are not held back by it.
    if (limitBytes_ > 0 && out_.ctx()->pb && avio_tell(out_.ctx()->pb) >= limitBytes_)
        frames = 0;
    if (frames > 0) {
        const uint8_t* in[1] = {carry_.data()};
        if (ff::convertToFifo(swr_.get(), aenc_.get(), fifo_.get(), in, frames) < 0 || writeAudio(false) < 0) {
            fail();
            return RDVE_E_IO;
        }
        samplesIn_ += frames;
    }
    // Worked out from carry_ again, not from frames, which the limits may have cut. Sound past a
    // limit is thus discarded too; otherwise it would pile up in carry_ and be offered again at
    // each push.
    size_t used = size_t(int(carry_.size() / size_t(bytesPerFrame))) * size_t(bytesPerFrame);
    carry_.erase(carry_.begin(), carry_.begin() + ptrdiff_t(used));
    return RDVE_OK;
}

int MediaRecorder::pushVideo(const uint8_t* frame, int64_t ptsMs) {
    if (!frame)
        return RDVE_E_ARG;
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::Encoding || videoEnded_ || !venc_)
        return RDVE_E_STATE;
    // lastVideoPts_ starts at -1, so 0 is a valid first time. A refused picture does not end the
    // recording.
    if (ptsMs <= lastVideoPts_)
        return RDVE_E_ARG; // time must move forward
    // A new frame for each picture, because the encoder may keep references to earlier ones while
    // it looks ahead.
    ff::FramePtr f = ff::makeFrame();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = venc_->width;
    f->height = venc_->height;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return RDVE_E_STATE;
    const uint8_t* src[4] = {frame, nullptr, nullptr, nullptr};
    // Rows must be tightly packed: a width of 1920 means 7680 bytes per row, and the buffer must
    // hold imgH_ such rows.
    int srcStride[4] = {imgW_ * 4, 0, 0, 0};
    sws_scale(sws_.get(), src, srcStride, 0, imgH_, f->data, f->linesize);
    f->colorspace = AVCOL_SPC_BT709;
    f->pts = ptsMs;
    lastVideoPts_ = ptsMs;
    int err = avcodec_send_frame(venc_.get(), f.get());
    if (err < 0 || ff::writePackets(venc_.get(), out_.ctx(), vst_, pkt_.get()) < 0) {
        fail();
        return RDVE_E_IO;
    }
    return RDVE_OK;
}

// Writes the trailer once every stream has ended.
int MediaRecorder::finishIfEnded() {
    if (!audioEnded_ || !videoEnded_)
        return RDVE_OK;
    if (out_.finish() < 0) {
        fail();
        return RDVE_E_IO;
    }
    struct stat sb;
    // Read after finish() so that the trailer is counted; 0 if the file cannot be examined.
    finalSize_ = stat(path_.c_str(), &sb) == 0 ? int64_t(sb.st_size) : 0;
    aenc_.reset();
    venc_.reset();
    swr_.reset();
    sws_.reset();
    fifo_.reset();
    state_ = State::Done;
    return RDVE_OK;
}

// Can be repeated: a second call skips the flush, and once the file is done it returns RDVE_OK.
// The two trailers may come in either order.
int MediaRecorder::videoTrailer() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::Encoding)
        return state_ == State::Done ? RDVE_OK : RDVE_E_STATE;
    if (!videoEnded_) {
        videoEnded_ = true;
        // A null frame tells the encoder that no more input follows, so it releases the pictures
        // it was still holding back.
        if (avcodec_send_frame(venc_.get(), nullptr) < 0 ||
            ff::writePackets(venc_.get(), out_.ctx(), vst_, pkt_.get()) < 0) {
            fail();
            return RDVE_E_IO;
        }
    }
    return finishIfEnded();
}

// Bytes left in carry_ are less than one sample frame and are not encoded.
int MediaRecorder::audioTrailer() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::Encoding)
        return state_ == State::Done ? RDVE_OK : RDVE_E_STATE;
    if (!audioEnded_) {
        audioEnded_ = true;
        // What the resampler still holds, the last partial frame, then the encoder's delay.
        if (ff::convertToFifo(swr_.get(), aenc_.get(), fifo_.get(), nullptr, 0) < 0 || writeAudio(true) < 0) {
            fail();
            return RDVE_E_IO;
        }
    }
    return finishIfEnded();
}

int MediaRecorder::isDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (state_) {
    case State::Done:
        return 1;
    case State::Failed:
        return RDVE_E_IO;
    default:
        return 0;
    }
}

int64_t MediaRecorder::fileSize() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::Done)
        return finalSize_;
    if (state_ == State::Encoding && out_.ctx() && out_.ctx()->pb)
        return avio_tell(out_.ctx()->pb);
    return 0;
}

int64_t MediaRecorder::encodedMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Uses the encoder's rate, not the source's: 88200 samples at 44100 Hz give 2000 ms.
    return encRate_ > 0 ? av_rescale(samplesEncoded_, 1000, encRate_) : 0;
}

void MediaRecorder::close() {
    {
        // The lock is confined to this block because the trailers below take it themselves, and
        // locking a std::mutex twice on one thread is undefined behaviour, typically a deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != State::Encoding) {
            // Only a recorder that never started becomes Closed, which blocks a later start().
            // Done and Failed are kept so that isDone() still reports the outcome.
            if (state_ != State::Closed && state_ != State::Done && state_ != State::Failed)
                state_ = State::Closed;
            return;
        }
    }
    // Closed mid-recording: the file keeps what was recorded and is completed.
    videoTrailer();
    audioTrailer();
}

} // namespace zv::engine

using zv::engine::Kind;
using zv::engine::MediaRecorder;
using zv::engine::Registry;

static std::shared_ptr<MediaRecorder> recorderOf(APIENC_HANDLE h) {
    return Registry::instance().get<MediaRecorder>(h, Kind::Encoder);
}

// The local shared_ptr keeps the recorder alive for the whole call, even if another thread closes
// the handle meanwhile. It declares a variable and returns, so it must be the last statement of a
// function.
#define ZV_REC_CALL(h, expr)                                                                                           \
    auto rec = recorderOf(h);                                                                                          \
    if (!rec)                                                                                                          \
        return RDVE_E_HANDLE;                                                                                          \
    return rec->expr

extern "C" {

APIENC_HANDLE apiEncoderCreate(void) {
    return Registry::instance().add(Kind::Encoder, std::make_shared<MediaRecorder>());
}

int32_t apiEncoderSetOutputPath(APIENC_HANDLE h, const char* path) {
    ZV_REC_CALL(h, setOutputPath(path));
}

int32_t apiEncoderSetAudioSrcContext(APIENC_HANDLE h, int32_t channels, int32_t sampleRate, int32_t sampleFormat) {
    ZV_REC_CALL(h, setAudioSource(channels, sampleRate, sampleFormat));
}

int32_t apiEncoderSetAudioBitrate(APIENC_HANDLE h, double bitrate) {
    ZV_REC_CALL(h, setAudioBitrate(bitrate));
}

int32_t apiEncoderSetAudioEncodeContext(APIENC_HANDLE h, int32_t channels, int32_t sampleRate) {
    ZV_REC_CALL(h, setAudioEncode(channels, sampleRate));
}

int32_t apiEncoderSetLimitTime(APIENC_HANDLE h, int64_t limit) {
    ZV_REC_CALL(h, setLimitTime(limit));
}

int32_t apiEncoderSetLimitSize(APIENC_HANDLE h, int64_t limitBytes) {
    ZV_REC_CALL(h, setLimitSize(limitBytes));
}

int32_t apiEncoderEncode(APIENC_HANDLE h) {
    ZV_REC_CALL(h, start());
}

int32_t apiEncoderPushAudio(APIENC_HANDLE h, const APIENC_AUDIO_PACKET* packet) {
    // Tested before the packet's fields are read; an invalid handle takes precedence over the null
    // packet in the result.
    if (!packet)
        return recorderOf(h) ? RDVE_E_ARG : RDVE_E_HANDLE;
    ZV_REC_CALL(h, pushAudio(packet->data, packet->size));
}

int32_t apiEncodePushVideoTrailer(APIENC_HANDLE h) {
    ZV_REC_CALL(h, videoTrailer());
}

int32_t apiEncodePushAudioTrailer(APIENC_HANDLE h) {
    ZV_REC_CALL(h, audioTrailer());
}

int32_t apiEncodeIsDone(APIENC_HANDLE h) {
    ZV_REC_CALL(h, isDone());
}

int32_t apiEncoderClose(APIENC_HANDLE h) {
    // The handle goes at once; a push running on another thread finishes first (the lock).
    auto obj = Registry::instance().remove(h, Kind::Encoder);
    if (!obj)
        return RDVE_E_HANDLE;
    // The cast relies on Kind::Encoder handles holding a MediaRecorder, as apiEncoderCreate() adds
    // them.
    std::static_pointer_cast<MediaRecorder>(obj)->close();
    return RDVE_OK;
}

int64_t apiEncoderGetFileSize(APIENC_HANDLE h) {
    auto rec = recorderOf(h);
    // Sizes and error codes share the return value, so callers must check for the error code
    // before using it as a size.
    return rec ? rec->fileSize() : int64_t(RDVE_E_HANDLE);
}

int64_t apiEncoderGetEncodedTimestamp(APIENC_HANDLE h) {
    auto rec = recorderOf(h);
    return rec ? rec->encodedMs() : int64_t(RDVE_E_HANDLE);
}

int32_t apiEncoderSetImageSize(APIENC_HANDLE h, int32_t w, int32_t hgt) {
    ZV_REC_CALL(h, setImageSize(w, hgt));
}

int32_t apiEncoderSetImageFormat(APIENC_HANDLE h, int32_t format) {
    ZV_REC_CALL(h, setImageFormat(format));
}

int32_t apiEncoderSetOutputSize(APIENC_HANDLE h, int32_t w, int32_t hgt) {
    ZV_REC_CALL(h, setOutputSize(w, hgt));
}

int32_t apiEncoderSetFps(APIENC_HANDLE h, float fps) {
    ZV_REC_CALL(h, setFps(fps));
}

int32_t apiEncoderSetVideoBitrate(APIENC_HANDLE h, double bitrate) {
    ZV_REC_CALL(h, setVideoBitrate(bitrate));
}

int32_t apiEncoderPushVideo(APIENC_HANDLE h, const uint8_t* frame, int64_t pts) {
    ZV_REC_CALL(h, pushVideo(frame, pts));
}

} // extern "C"

#undef ZV_REC_CALL
