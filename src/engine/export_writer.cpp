/*
 * Encodes MLT frames into a media file through FFmpeg. The caller opens the writer, writes frames
 * in order, then finishes it, or discards it after a failure or stop. Pictures are converted and
 * encoded on the caller's thread; sound is copied there into a bounded queue, which a second
 * thread resamples, collects in a fifo and encodes. Both threads hand packets to one output
 * context and pass the same mux_ with it. A failure on the sound thread is kept in soundErr_ and
 * comes back from a later write or from finish.
 */
#include "export_writer.h"

#include <algorithm>
#include <cstring>


extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace zv::engine {

namespace {

// MLT's s32 and float hold one channel after another, hence the planar P formats, while s32le and
// f32le interleave the channels. Mixing the two up would scramble the sound without an error. A
// format not listed gives NONE, which writeAudio turns into an error.
AVSampleFormat avSampleFormat(mlt_audio_format f) {
    switch (f) {
    case mlt_audio_s16:
        return AV_SAMPLE_FMT_S16;
    case mlt_audio_s32:
        return AV_SAMPLE_FMT_S32P;
    case mlt_audio_float:
        return AV_SAMPLE_FMT_FLTP;
    case mlt_audio_s32le:
        return AV_SAMPLE_FMT_S32;
    case mlt_audio_f32le:
        return AV_SAMPLE_FMT_FLT;
    case mlt_audio_u8:
        return AV_SAMPLE_FMT_U8;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

// A format not listed gives NONE, and writeVideo then fails before it works out plane addresses
// that would not fit the picture.
AVPixelFormat avPixelFormat(mlt_image_format f) {
    switch (f) {
    case mlt_image_yuv420p:
        return AV_PIX_FMT_YUV420P;
    case mlt_image_yuv422:
        return AV_PIX_FMT_YUYV422;
    case mlt_image_rgba:
        return AV_PIX_FMT_RGBA;
    case mlt_image_rgb:
        return AV_PIX_FMT_RGB24;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// The planes of an MLT picture: 4:2:0 is Y, then U, then V, each plane packed without padding.
void planesOf(mlt_image_format f, uint8_t* img, int w, int h, uint8_t* data[4], int lines[4]) {
    std::fill(data, data + 4, nullptr);
    std::fill(lines, lines + 4, 0);
    data[0] = img;
    if (f == mlt_image_yuv420p) {
        // Odd sizes round up, so the last column and row keep their colour. For 5x3, Y takes 15
        // bytes, cw is 3 and ch is 2, U starts at byte 15 and V at byte 21.
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        lines[0] = w;
        lines[1] = lines[2] = cw;
        data[1] = img + size_t(w) * h;
        data[2] = data[1] + size_t(cw) * ch;
    } else {
        // Packed formats have one plane, and its line is the width times 2, 3 or 4 bytes per
        // pixel.
        lines[0] = w * (f == mlt_image_yuv422 ? 2 : f == mlt_image_rgb ? 3 : 4);
    }
}

// Appends `samples` samples of silence to the encoder's fifo.
int appendSilence(const AVCodecContext* e, AVAudioFifo* fifo, int samples) {
    ff::FramePtr quiet = ff::audioFrame(e, samples);
    if (!quiet)
        return AVERROR(ENOMEM);
    av_samples_set_silence(quiet->data, 0, samples, e->ch_layout.nb_channels, e->sample_fmt);
    // A short write counts as failure, since missing samples would shift the sound that follows.
    return av_audio_fifo_write(fifo, reinterpret_cast<void**>(quiet->data), samples) == samples ? 0 : AVERROR(ENOMEM);
}

} // namespace

// Frames of sound the caller may run ahead of the sound thread (about two seconds): the muxer holds
// the pictures' packets until the sound's catch up.
constexpr size_t kSoundsQueued = 64;

// Covers a writer dropped without finish or discard: destroying a std::thread that is still
// joinable would end the process.
ExportWriter::~ExportWriter() {
    stopSound(false);
}

// Builds the encoders and streams, writes the header, then starts the sound thread. An error
// returns at once with whatever was built so far still held, so the caller must discard the
// writer, as encodeJob does.
int ExportWriter::open(const ExportWriterConfig& cfg) {
    cfg_ = cfg;
    fps_ = double(cfg.fpsNum) / std::max(1, cfg.fpsDen);
    int err = out_.open(cfg.path, cfg.format);
    if (err < 0)
        return err;
    AVFormatContext* oc = out_.ctx();
    pkt_ = ff::makePacket();
    if (!pkt_)
        return AVERROR(ENOMEM);
    if (!cfg.videoCodec.empty()) {
        const AVCodec* c = avcodec_find_encoder_by_name(cfg.videoCodec.c_str());
        if (!c)
            return AVERROR_ENCODER_NOT_FOUND;
        venc_.reset(avcodec_alloc_context3(c));
        AVCodecContext* e = venc_.get();
        if (!e)
            return AVERROR(ENOMEM);
        const bool gif = c->id == AV_CODEC_ID_GIF;
        e->width = cfg.width;
        e->height = cfg.height;
        // One tick is one frame, so a frame's index serves as its timestamp. At 30000/1001 fps a
        // tick lasts 1001/30000 s.
        e->time_base = AVRational{cfg.fpsDen, cfg.fpsNum};
        e->framerate = AVRational{cfg.fpsNum, cfg.fpsDen};
        e->sample_aspect_ratio = AVRational{1, 1};
        e->pix_fmt = gif ? AV_PIX_FMT_RGB8 : AV_PIX_FMT_YUV420P;
        e->thread_count = 0; // the encoder's own choice for the CPUs this process may use
        if (!gif) {
            e->color_range = AVCOL_RANGE_MPEG;
            e->colorspace = AVCOL_SPC_BT709;
            e->color_primaries = AVCOL_PRI_BT709;
            e->color_trc = AVCOL_TRC_BT709;
        }
        if (cfg.videoKbps > 0)
            e->bit_rate = int64_t(cfg.videoKbps) * 1000;
        // Chosen by codec id, so another H.264 or HEVC encoder gets here too; the results of
        // setting the options are not checked, and one without them still opens. Constant quality
        // applies only when no bitrate was asked for.
        if (c->id == AV_CODEC_ID_H264 || c->id == AV_CODEC_ID_HEVC) {
            av_opt_set(e->priv_data, "preset", "veryfast", 0);
            if (cfg.videoKbps <= 0)
                av_opt_set(e->priv_data, "crf", "23", 0);
        }
        // Must be set before avcodec_open2, because the encoder decides while opening whether its
        // headers go into extradata or into the stream.
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((err = avcodec_open2(e, c, nullptr)) < 0)
            return err;
        vst_ = avformat_new_stream(oc, nullptr);
        if (!vst_)
            return AVERROR(ENOMEM);
        // Copied after the encoder is open, so that the extradata it made reaches the muxer.
        if ((err = avcodec_parameters_from_context(vst_->codecpar, e)) < 0)
            return err;
        // Only a wish: avformat_write_header may choose another time base for the stream.
        vst_->time_base = e->time_base;
        vst_->avg_frame_rate = e->framerate;
        picture_ = ff::makeFrame();
        if (!picture_)
            return AVERROR(ENOMEM);
        picture_->format = e->pix_fmt;
        picture_->width = e->width;
        picture_->height = e->height;
        if ((err = av_frame_get_buffer(picture_.get(), 0)) < 0)
            return err;
    }
    if (!cfg.audioCodec.empty()) {
        const AVCodec* c = avcodec_find_encoder_by_name(cfg.audioCodec.c_str());
        if (!c)
            return AVERROR_ENCODER_NOT_FOUND;
        if ((err = ff::openAudioEncoder(c, oc, cfg.sampleRate, cfg.channels, int64_t(cfg.audioKbps) * 1000, aenc_,
                                        ast_)) < 0)
            return err;
        fifo_.reset(av_audio_fifo_alloc(aenc_->sample_fmt, aenc_->ch_layout.nb_channels, 4096));
        soundPkt_ = ff::makePacket();
        if (!fifo_ || !soundPkt_)
            return AVERROR(ENOMEM);
    }
    if (!vst_ && !ast_)
        return AVERROR(EINVAL);
    if ((err = avformat_write_header(oc, nullptr)) < 0)
        return err;
    out_.headerWritten = true;
    // Started last, because the thread uses the encoder, the fifo and the stream without checking
    // them, and its packets must follow the header. No error return above can leave it running.
    if (ast_)
        soundThread_ = std::thread([this] { soundLoop(); });
    return 0;
}

int ExportWriter::write(mlt_frame frame, int index) {
    // Sound is encoded later than it is queued, so an error seen here usually belongs to an
    // earlier frame.
    int err = soundErr_.load();
    if (err < 0)
        return err;
    if (ast_ && (err = writeAudio(frame, index)) < 0)
        return err;
    if (vst_ && (err = writeVideo(frame, index)) < 0)
        return err;
    return 0;
}

int ExportWriter::writeVideo(mlt_frame frame, int index) {
    AVCodecContext* e = venc_.get();
    mlt_image_format fmt = mlt_image_yuv420p;
    int w = e->width, h = e->height;
    uint8_t* img = nullptr;
    // Format and size are requests that MLT may overwrite with what it delivers, so the code below
    // relies on the returned values and not on the encoder's.
    if (mlt_frame_get_image(frame, &img, &fmt, &w, &h, 0) != 0 || !img)
        return AVERROR(EINVAL);
    const AVPixelFormat src = avPixelFormat(fmt);
    if (src == AV_PIX_FMT_NONE)
        return AVERROR(EINVAL);
    int err = av_frame_make_writable(picture_.get()); // the encoder may still hold the last one
    if (err < 0)
        return err;
    uint8_t* data[4];
    int lines[4];
    planesOf(fmt, img, w, h, data, lines);
    if (src == e->pix_fmt && w == e->width && h == e->height) {
        // Copies line by line, as the encoder's picture may have padded lines while MLT's are
        // packed.
        av_image_copy(picture_->data, picture_->linesize, const_cast<const uint8_t**>(data), lines, src, w, h);
    } else {
        // one converter for the whole export (GIF's palette, or a graph that gave another format)
        if (!sws_ || swsKey_[0] != w || swsKey_[1] != h || swsKey_[2] != src) {
            sws_.reset(sws_getContext(w, h, src, e->width, e->height, e->pix_fmt, SWS_BILINEAR, nullptr, nullptr,
                                      nullptr));
            if (!sws_)
                return AVERROR(EINVAL);
            const int* coef = sws_getCoefficients(SWS_CS_ITU709);
            const bool yuv = src == AV_PIX_FMT_YUV420P || src == AV_PIX_FMT_YUYV422;
            sws_setColorspaceDetails(sws_.get(), coef, yuv ? 0 : 1, coef, 1, 0, 1 << 16, 1 << 16);
            swsKey_[0] = w;
            swsKey_[1] = h;
            swsKey_[2] = src;
        }
        sws_scale(sws_.get(), data, lines, 0, h, picture_->data, picture_->linesize);
    }
    // Counted in ticks of the encoder's time base: at 30 fps, index 60 is shown at 2 s.
    picture_->pts = index;
    if ((err = avcodec_send_frame(e, picture_.get())) < 0)
        return err;
    return ff::writePackets(e, out_.ctx(), vst_, pkt_.get(), &mux_);
}

// Takes the frame's sound on the caller's thread (the graph's frames are not shared between
// threads) and queues a copy for the sound thread.
int ExportWriter::writeAudio(mlt_frame frame, int index) {
    const AVCodecContext* e = aenc_.get();
    mlt_audio_format af = mlt_audio_float;
    int rate = e->sample_rate, channels = e->ch_layout.nb_channels;
    // The index matters because the count can vary between frames when the rate does not divide
    // evenly. 44100 Hz at 30 fps gives 1470 samples.
    int samples = mlt_audio_calculate_frame_samples(float(fps_), rate, index);
    void* pcm = nullptr;
    Sound s;
    // The call may have changed rate and samples, so the silence is worked out again from the
    // encoder's own rate. An empty pcm is what marks silence for encodeSound.
    if (mlt_frame_get_audio(frame, &pcm, &af, &rate, &channels, &samples) != 0 || !pcm || samples <= 0) {
        // no sound in this frame: silence of the frame's length keeps the sound in place
        s.samples = mlt_audio_calculate_frame_samples(float(fps_), e->sample_rate, index);
        queueSound(std::move(s));
        return 0;
    }
    s.format = avSampleFormat(af);
    if (s.format == AV_SAMPLE_FMT_NONE || channels <= 0 || rate <= 0)
        return AVERROR(EINVAL);
    s.samples = samples;
    s.rate = rate;
    s.channels = channels;
    const auto* from = static_cast<const uint8_t*>(pcm);
    // The copy is needed because the caller closes the frame right after write, while the sound
    // thread may still be behind. 1470 samples of 16-bit stereo take 1470 * 2 * 2 = 5880 bytes.
    s.pcm.assign(from, from + size_t(samples) * channels * av_get_bytes_per_sample(s.format));
    queueSound(std::move(s));
    return 0;
}

void ExportWriter::queueSound(Sound s) {
    std::unique_lock<std::mutex> l(soundLock_);
    // A full queue holds the caller back, which bounds memory. The abort flag also ends the wait,
    // as no more room would be made after it.
    soundTaken_.wait(l, [this] { return sounds_.size() < kSoundsQueued || soundAbort_; });
    sounds_.push_back(std::move(s));
    soundReady_.notify_one();
}

void ExportWriter::soundLoop() {
    for (;;) {
        Sound s;
        {
            std::unique_lock<std::mutex> l(soundLock_);
            soundReady_.wait(l, [this] { return !sounds_.empty() || soundAbort_; });
            // Checked before the queue, so an abort drops whatever sound is still waiting.
            if (soundAbort_)
                return;
            s = std::move(sounds_.front());
            sounds_.pop_front();
            soundTaken_.notify_one();
        }
        // after an error the queue is still emptied, so that the caller never waits for room
        if (soundErr_.load() == 0)
            if (int err = s.end ? flushSound() : encodeSound(s); err < 0)
                soundErr_ = err;
        // Leaves even when an earlier error skipped the flush; otherwise the join in stopSound
        // would wait forever.
        if (s.end)
            return;
    }
}

int ExportWriter::encodeSound(const Sound& s) {
    AVCodecContext* e = aenc_.get();
    // Silence skips the converter and is made directly in the encoder's format.
    if (s.pcm.empty()) {
        if (int err = appendSilence(e, fifo_.get(), s.samples); err < 0)
            return err;
    } else {
        // The converter is kept between frames because it can hold samples from one to the next;
        // it is rebuilt only when the input's rate, channels or format changes.
        if (!swr_ || swrKey_[0] != s.rate || swrKey_[1] != s.channels || swrKey_[2] != s.format) {
            AVChannelLayout in;
            av_channel_layout_default(&in, s.channels);
            SwrContext* c = nullptr;
            int err = swr_alloc_set_opts2(&c, &e->ch_layout, e->sample_fmt, e->sample_rate, &in, s.format, s.rate, 0,
                                          nullptr);
            // Taken over before the error check, so a context that fails to initialise is still
            // freed.
            swr_.reset(c);
            if (err < 0 || (err = swr_init(c)) < 0)
                return err;
            swrKey_[0] = s.rate;
            swrKey_[1] = s.channels;
            swrKey_[2] = s.format;
        }
        const uint8_t* in[8] = {};
        if (av_sample_fmt_is_planar(s.format)) {
            // For 1470 float samples a plane is 5880 bytes, so the second channel starts at byte
            // 5880.
            const size_t plane = size_t(s.samples) * av_get_bytes_per_sample(s.format);
            for (int c = 0; c < std::min(s.channels, 8); ++c)
                in[c] = s.pcm.data() + size_t(c) * plane;
        } else {
            in[0] = s.pcm.data();
        }
        if (int err = ff::convertToFifo(swr_.get(), e, fifo_.get(), in, s.samples); err < 0)
            return err;
    }
    return ff::encodeFifo(e, fifo_.get(), false, audioPts_, out_.ctx(), ast_, soundPkt_.get(), &mux_);
}

void ExportWriter::endSound() {
    if (!soundThread_.joinable())
        return;
    std::lock_guard<std::mutex> l(soundLock_);
    Sound end;
    end.end = true;
    sounds_.push_back(std::move(end)); // past the cap: the caller must not wait here
    soundReady_.notify_one();
}

// With drain, the thread works through the queue up to the end mark, so endSound must have run
// first. Without it, the abort flag wakes both waiting sides.
void ExportWriter::stopSound(bool drain) {
    if (!soundThread_.joinable())
        return;
    if (!drain) {
        std::lock_guard<std::mutex> l(soundLock_);
        soundAbort_ = true;
        soundReady_.notify_one();
        soundTaken_.notify_all();
    }
    // Joined with soundLock_ released, since the thread needs that lock to wake up and leave.
    soundThread_.join();
}

// The sound thread's last work: what the converter still holds, then the encoder's own flush.
int ExportWriter::flushSound() {
    AVCodecContext* e = aenc_.get();
    int err = 0;
    if (swr_ && (err = ff::convertToFifo(swr_.get(), e, fifo_.get(), nullptr, 0)) < 0)
        return err;
    // encoders that take only whole frames get the last one filled with silence
    const int fs = e->frame_size;
    // With a frame size of 1152 and 300 samples left, 852 samples of silence are added; an exact
    // multiple needs none.
    const int left = av_audio_fifo_size(fifo_.get());
    if (fs > 0 && left % fs && !(e->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) &&
        !(e->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
        if ((err = appendSilence(e, fifo_.get(), fs - left % fs)) < 0)
            return err;
    }
    return ff::encodeFifo(e, fifo_.get(), true, audioPts_, out_.ctx(), ast_, soundPkt_.get(), &mux_);
}

int ExportWriter::finish() {
    endSound(); // the sound's flush runs beside the pictures'
    int err = 0;
    if (vst_) {
        // A null frame tells the encoder that no more pictures come, and it then gives out the
        // packets it held back.
        if ((err = avcodec_send_frame(venc_.get(), nullptr)) < 0 ||
            (err = ff::writePackets(venc_.get(), out_.ctx(), vst_, pkt_.get(), &mux_)) < 0)
            return err;
    }
    // Waits for the last sound packets, which must be in before the output is finished; only then
    // is soundErr_ final.
    stopSound(true);
    if ((err = soundErr_.load()) < 0)
        return err;
    return out_.finish();
}

void ExportWriter::discard() {
    // The sound thread may still be writing packets, so it has to be gone before the output is
    // dropped.
    stopSound(false);
    out_.discard();
}

} // namespace zv::engine
