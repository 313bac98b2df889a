/*
 * Decodes audio with libav into 16-bit pieces and plays them from a worker, while the player
 * object keeps control of what counts as current. Each play makes a fresh Item shared by the
 * player and its worker, and the two talk through its atomic flags. The decoder hands each piece
 * to a callback that applies the volume, feeds the tap, writes to PulseAudio and sleeps to keep
 * the pace. A stop only sets flags and lets go of the Item, so the worker winds down on its own.
 * The end is posted to the main thread and counts only if the player still holds that same Item.
 */
#include "speech/ZVTTSMusicPlayer.h"

#include "platform/Dispatch.h"

#include <QPointer>

#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

// libav keeps a pointer to this for as long as the format context is open, so it must outlive that
// context; decode() keeps it on its stack until after the close.
struct Interrupt {
    const std::atomic<bool>* stop = nullptr;
    std::chrono::steady_clock::time_point deadline;
};

// libav polls this during blocking input, and a nonzero result aborts the wait. Local files keep
// the maximum deadline, so only the stop flag can end them.
int interrupted(void* opaque) {
    auto* i = static_cast<Interrupt*>(opaque);
    return (i->stop && i->stop->load()) || std::chrono::steady_clock::now() > i->deadline;
}

} // namespace

// The result turns true with the first converted piece, and stays so if a later read fails or the
// caller stops the decoding.
bool ZVSpeechAudio::decode(const QString& address, int rate, int channels, const Chunk& chunk,
                           const std::atomic<bool>* stop, int timeoutMs) {
    static std::once_flag network;
    std::call_once(network, [] { avformat_network_init(); });
    const bool remote = address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"));
    Interrupt interrupt{stop, std::chrono::steady_clock::time_point::max()};
    // Restarts the deadline before the open, the probe and each packet read, so the timeout limits
    // one step and not the whole piece. The time the callback sleeps for pacing is not counted
    // either.
    auto arm = [&] {
        if (remote) {
            interrupt.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        }
    };
    AVFormatContext* fc = avformat_alloc_context();
    if (!fc) {
        return false;
    }
    fc->interrupt_callback = {interrupted, &interrupt};
    arm();
    const QByteArray p = address.toUtf8();
    // A plain path is read as a file whatever it looks like (a name with ":" is no protocol).
    const QByteArray url = remote ? p : QByteArray("file:") + p;
    if (avformat_open_input(&fc, url.constData(), nullptr, nullptr) < 0) {
        return false; // avformat_open_input frees the context on failure
    }
    bool ok = false;
    AVCodecContext* cc = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<int16_t> buffer;
    // Runs once; a break jumps to the shared cleanup below, whose free functions accept pointers
    // that are still null.
    do {
        arm();
        if (avformat_find_stream_info(fc, nullptr) < 0) {
            break;
        }
        const int index = av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0) {
            break;
        }
        const AVCodec* codec = avcodec_find_decoder(fc->streams[index]->codecpar->codec_id);
        cc = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!cc || avcodec_parameters_to_context(cc, fc->streams[index]->codecpar) < 0 ||
            avcodec_open2(cc, codec, nullptr) < 0) {
            break;
        }
        // Some streams give only a channel count. The resampler needs a real layout, so two
        // channels become stereo here.
        if (cc->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&cc->ch_layout, cc->ch_layout.nb_channels);
        }
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, rate, &cc->ch_layout, cc->sample_fmt, cc->sample_rate,
                                0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            break;
        }
        bool going = true;
        auto drain = [&] {
            while (going && avcodec_receive_frame(cc, frame) == 0) {
                // An upper bound that includes samples the resampler still holds, so the output
                // fits. The real number of frames is what swr_convert returns.
                const int room = int(swr_get_out_samples(swr, frame->nb_samples));
                buffer.resize(size_t(std::max(room, 0)) * size_t(channels));
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buffer.data())};
                const int got =
                    swr_convert(swr, out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                if (got > 0) {
                    ok = true;
                    going = chunk(buffer.data(), size_t(got));
                }
            }
        };
        while (going && !(stop && stop->load())) {
            arm();
            if (av_read_frame(fc, packet) < 0) {
                break;
            }
            // Packets of other streams, and packets the decoder refuses, are skipped without
            // ending the decoding.
            if (packet->stream_index == index && avcodec_send_packet(cc, packet) >= 0) {
                drain();
            }
            av_packet_unref(packet);
        }
        // A null packet makes the decoder give up the frames it held back; without it the end of
        // the music could be cut off.
        if (going && !(stop && stop->load())) {
            avcodec_send_packet(cc, nullptr);
            drain();
        }
    } while (false);
    av_packet_free(&packet);
    av_frame_free(&frame);
    swr_free(&swr);
    avcodec_free_context(&cc);
    avformat_close_input(&fc);
    return ok;
}

namespace {
std::mutex g_tapLock;
ZVTTSMusicPlayer::Tap g_tap;
} // namespace

// The worker holds this lock while it runs the tap, so once this returns the old tap is no longer
// running. A tap must not call this itself, or it would deadlock.
void ZVTTSMusicPlayer::setOutputTap(Tap tap) {
    std::lock_guard lock(g_tapLock);
    g_tap = std::move(tap);
}

struct ZVTTSMusicPlayer::Item {
    std::atomic<bool> stop{false};
    std::atomic<bool> playing{true};
};

ZVTTSMusicPlayer::ZVTTSMusicPlayer(QObject* parent) : QObject(parent) {}

ZVTTSMusicPlayer::~ZVTTSMusicPlayer() {
    stop();
}

// Turns false when the worker is done, slightly before the main thread clears the address and runs
// the end handler.
bool ZVTTSMusicPlayer::isPlaying() const {
    return item_ && item_->playing.load();
}

void ZVTTSMusicPlayer::stop() {
    if (item_) {
        item_->stop = true;
        item_->playing = false;
        item_.reset();
    }
    address_.clear();
}

// The old piece is stopped even when the new address is empty. address_ is set after stop(), which
// clears it.
void ZVTTSMusicPlayer::play(const QString& address, double volume) {
    stop();
    if (address.isEmpty()) {
        return;
    }
    address_ = address;
    auto item = std::make_shared<Item>();
    item_ = item;
    QPointer<ZVTTSMusicPlayer> self(this);
    // A gain of at most 1 keeps the scaled samples within 16 bits: 20001 at 0.5 gives 10000.5,
    // rounded to 10001.
    const double gain = std::clamp(volume, 0.0, 1.0);
    zv::Dispatch::global([self, item, address, gain] {
        pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(kRate), uint8_t(kChannels)};
        int error = 0;
        pa_simple* stream =
            pa_simple_new(nullptr, "zvedit", PA_STREAM_PLAYBACK, nullptr, "music", &spec, nullptr, nullptr, &error);
        const auto begun = std::chrono::steady_clock::now();
        size_t played = 0;
        std::vector<int16_t> piece;
        const bool ok = ZVSpeechAudio::decode(
            address, kRate, kChannels,
            [&](const int16_t* samples, size_t frames) {
                piece.resize(frames * kChannels);
                for (size_t i = 0; i < piece.size(); ++i) {
                    piece[i] = int16_t(std::lround(samples[i] * gain));
                }
                {
                    std::lock_guard lock(g_tapLock);
                    if (g_tap) {
                        g_tap(piece.data(), frames);
                    }
                }
                // If the sound server fails midway, the stream is dropped and the rest runs by the
                // clock, so the end still comes at about the right time.
                if (stream && pa_simple_write(stream, piece.data(), piece.size() * sizeof(int16_t), &error) < 0) {
                    pa_simple_free(stream);
                    stream = nullptr;
                }
                played += frames;
                // Keep the music's pace, at most a tenth of a second ahead of what is heard: a stop
                // or a new audition is heard at once, and no sound server paces it otherwise.
                const auto due = begun + std::chrono::milliseconds(int64_t(played * 1000 / kRate));
                // After 88200 frames the piece is due 2000 ms after the start: with a stream the
                // worker wakes at 1900 ms, without one at 2000 ms.
                std::this_thread::sleep_until(stream ? due - std::chrono::milliseconds(100) : due);
                return !item->stop.load();
            },
            &item->stop);
        if (stream) {
            // Draining waits until the last samples are heard, so the end is not reported early.
            // After a stop it is skipped.
            if (!item->stop) {
                pa_simple_drain(stream, &error);
            }
            pa_simple_free(stream);
        }
        item->playing = false;
        zv::Dispatch::main([self, item, ok] {
            // Drops the report if the player is gone, was stopped or has started another piece.
            // The state is cleared before the handler runs, so the handler may call play() again.
            if (self && self->item_ == item && !item->stop) {
                self->item_.reset();
                self->address_.clear();
                if (self->end_) {
                    self->end_(ok);
                }
            }
        });
    });
}
