// Audio conversion to a 22050 Hz file (MP3 for ".mp3"), in process: see rdve_convert.h.

#include "rdve_convert.h"

#include "media_ff.h"

#include <algorithm>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace zv::engine {

namespace {

// Decodes the best audio stream of an input file, resamples it to 22050 Hz and encodes it with the
// default audio codec of the output's container. run() fixes the order: input, decoder, output
// with its header, one push() for each decoded frame, then the flush and finish(). Samples go from
// the decoder through the resampler into a FIFO, and encode() takes them from there to the encoder
// and the file.
constexpr int kOutRate = 22050;

class Converter {
public:
    int run(const char* inPath, const char* outPath);

private:
    int openOutput(const char* outPath);
    int push(const uint8_t** data, int samples); // samples at the decoder's rate; null = flush
    // The FIFO sits in between because a decoded frame and an encoder frame need not hold the same
    // number of samples.
    int encode(bool flush) {
        return ff::encodeFifo(enc_.get(), fifo_.get(), flush, pts_, out_.ctx(), ost_, pkt_.get());
    }

    ff::InputPtr in_;
    ff::CodecPtr dec_, enc_;
    AVStream* ist_ = nullptr;
    AVStream* ost_ = nullptr;
    ff::OutputFile out_;
    ff::SwrPtr swr_;
    ff::FifoPtr fifo_;
    ff::PacketPtr pkt_ = ff::makePacket();
    ff::FramePtr frame_ = ff::makeFrame();
    int64_t pts_ = 0;
};

int Converter::openOutput(const char* outPath) {
    int err = out_.open(outPath);
    if (err < 0)
        return err;
    AVFormatContext* oc = out_.ctx();
    // A container without a default audio codec ends the run here, before an encoder or header
    // exists.
    if (oc->oformat->audio_codec == AV_CODEC_ID_NONE)
        return AVERROR(EINVAL);
    const AVCodec* c = avcodec_find_encoder(oc->oformat->audio_codec);
    if (!c)
        return AVERROR_ENCODER_NOT_FOUND;
    // MP3 holds one or two channels: more are mixed down to stereo.
    if ((err = ff::openAudioEncoder(c, oc, kOutRate, std::min(2, dec_->ch_layout.nb_channels), 0, enc_, ost_)) < 0)
        return err;
    AVCodecContext* e = enc_.get();
    av_dict_copy(&oc->metadata, in_->metadata, 0);

    AVChannelLayout inLayout{};
    ff::channelLayoutOf(dec_.get(), &inLayout);
    SwrContext* s = nullptr;
    err = swr_alloc_set_opts2(&s, &e->ch_layout, e->sample_fmt, kOutRate, &inLayout, dec_->sample_fmt,
                              dec_->sample_rate, 0, nullptr);
    // The resampler context keeps its own copy of the layout, so the local one is released at
    // once, even when the call failed.
    av_channel_layout_uninit(&inLayout);
    // Ownership passes before the error check, so a context that fails swr_init is still freed
    // with the converter.
    swr_.reset(s);
    if (err < 0 || (err = swr_init(s)) < 0)
        return err < 0 ? err : AVERROR(EINVAL);
    // 4096 samples per channel is only the starting size, as av_audio_fifo_write grows the FIFO
    // when needed.
    fifo_.reset(av_audio_fifo_alloc(e->sample_fmt, e->ch_layout.nb_channels, 4096));
    if (!fifo_)
        return AVERROR(ENOMEM);
    if ((err = avformat_write_header(oc, nullptr)) < 0)
        return err;
    // Set only after the header succeeded, since FFmpeg allows a trailer only after a written
    // header.
    out_.headerWritten = true;
    return 0;
}

int Converter::push(const uint8_t** data, int samples) {
    int err = ff::convertToFifo(swr_.get(), enc_.get(), fifo_.get(), data, samples);
    return err < 0 ? err : encode(false);
}

int Converter::run(const char* inPath, const char* outPath) {
    if (!inPath || !*inPath || !outPath || !*outPath)
        return AVERROR(EINVAL);
    int err = ff::openInput(inPath, in_);
    if (err < 0)
        return err;
    if ((err = avformat_find_stream_info(in_.get(), nullptr)) < 0)
        return err;
    int si = av_find_best_stream(in_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (si < 0)
        return si;
    ist_ = in_->streams[si];
    // The demuxer may drop packets of the other streams: with sound at index 1 of 3, streams 0 and
    // 2 are discarded.
    for (unsigned i = 0; i < in_->nb_streams; ++i)
        in_->streams[i]->discard = int(i) == si ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    if ((err = ff::openDecoder(ist_, dec_, 1)) < 0)
        return err;
    if (dec_->sample_rate <= 0 || dec_->ch_layout.nb_channels <= 0)
        return AVERROR_INVALIDDATA;
    if ((err = openOutput(outPath)) < 0)
        return err;

    bool eof = false;
    while ((err = ff::receiveFrame(in_.get(), dec_.get(), si, pkt_.get(), frame_.get(), eof)) == 0) {
        // extended_data rather than data, because planar sound with more than 8 channels has
        // planes that data cannot list.
        err = push(const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
        // Released before the error check, so the one frame is empty for the next round and on the
        // early return too.
        av_frame_unref(frame_.get());
        if (err < 0)
            return err;
    }
    // The loop ends on any non-zero result; only AVERROR_EOF means that the stream was read to its
    // end.
    if (err != AVERROR_EOF)
        return err;
    // The order matters: the null push first moves the samples still held in the resampler to the
    // FIFO, then encode(true) flushes what is left. The other way round, the last samples would
    // miss the flush.
    if ((err = push(nullptr, 0)) < 0 || (err = encode(true)) < 0)
        return err;
    if (pts_ == 0)
        return AVERROR_INVALIDDATA; // no sound decoded at all
    return out_.finish();
}

} // namespace

} // namespace zv::engine

// Returns 0 on success or a negative AVERROR code; a positive result is reported as 0.
extern "C" int zvConvertAudioToMp3_22050(const char* in, const char* out) {
    zv::engine::Converter c;
    int err = c.run(in, out);
    return err < 0 ? err : 0;
}
