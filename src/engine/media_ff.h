#pragma once
// Small FFmpeg helpers shared by the engine's direct media I/O (probing, snapshots, reverse
// encoding, the recording encoder and the audio conversion): owning pointers for libav*
// objects, error text, an interrupt flag for blocking reads and colour-space mapping for swscale.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace zv::engine::ff {

struct InputCloser {
    void operator()(AVFormatContext* c) const; // also frees what openInput installed
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoFree>;

inline FramePtr makeFrame() {
    return FramePtr(av_frame_alloc());
}
inline PacketPtr makePacket() {
    return PacketPtr(av_packet_alloc());
}

// An output file being written: closes its I/O and frees the context. When `removeOnClose`
// is still set at destruction (the write did not finish), the partial file is deleted.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Allocates the muxer for `path` (format by name when given, else by extension) and opens the
    // file for writing. Returns 0 or a negative AVERROR.
    int open(const std::string& path, const char* formatName = nullptr);
    AVFormatContext* ctx() const { return ctx_; }
    // Writes the trailer and closes the file; the file is kept. Returns 0 or a negative AVERROR.
    int finish();
    // Closes (if open) and deletes the file.
    void discard();
    const std::string& path() const { return path_; }
    bool headerWritten = false;

private:
    void closeIo();
    AVFormatContext* ctx_ = nullptr;
    std::string path_;
    bool created_ = false; // the file exists because we opened it
    bool keep_ = false;    // finished: the file stays
};

// "Invalid data found when processing input" for an AVERROR code.
std::string errorText(int err);

// Lets a blocking demuxer call give up when `flag` becomes true (Stop from another thread).
struct InterruptFlag {
    std::atomic<bool> flag{false};
    static int callback(void* opaque) {
        return static_cast<InterruptFlag*>(opaque)->flag.load(std::memory_order_relaxed) ? 1 : 0;
    }
};

// Opens a media file for reading (no stream info yet). Returns 0 or a negative AVERROR.
// Refuses what is not a non-empty regular file and a file cut short before the end of its
// index; the open gives up after a bounded time. `interrupt` may be null.
int openInput(const char* path, InputPtr& out, InterruptFlag* interrupt = nullptr);

// Whether the last sample the index points at lies beyond the end of the file (a cut-short file).
bool indexBeyondFile(AVFormatContext* ic);
// The time of the last key frame at or before `ts` (stream time base) in the stream's index;
// AV_NOPTS_VALUE when the index has none.
int64_t indexedKeyFrameAtOrBefore(AVStream* st, int64_t ts);

// Opens a decoder for stream `st` with `threads` threads (0 = automatic, 1 = none). A video
// decoder's pictures live in memory kept across decoders (pictureBuffersMade counts what was
// allocated for them since the start).
int openDecoder(const AVStream* st, CodecPtr& out, int threads);
// Video decoders opened by openDecoder since the start.
int64_t decodersOpened();
// A video decoder another file let go of (shelveDecoder) that opening one for `st` with `threads`
// threads would give (with `anyThreads`, one with another count when none has that one; its count
// is then in `threads`): 0 with it in `out`, AVERROR(EAGAIN) when none is kept. Its first packet
// must carry the stream's parameter sets (extradataPacket).
int takeWarmDecoder(const AVStream* st, CodecPtr& out, int& threads, bool anyThreads = false);
// Whether a decoder of a stream coded as `a`, shelved, would be taken for one coded as `b`.
bool keptForOthers(const AVCodecParameters* a, const AVCodecParameters* b);
// Keeps a video decoder of `st` (opened with `threads`) for another file coded the same way, or
// frees it; a few are kept, the oldest freed first.
void shelveDecoder(CodecPtr dec, const AVStream* st, int threads);
// Frees the decoders kept longer than `keptMs` (0: all).
void dropShelvedDecoders(int64_t keptMs);
// Decoders kept now.
size_t shelvedDecoders();
// Adds the parameter sets of `st` to a packet, for a decoder taken warm; false when it cannot.
bool extradataPacket(AVPacket* pkt, const AVStream* st);
int64_t pictureBuffersMade();
// Bytes of decoded pictures held now, and bytes kept for decoders to come (bounded; the rest goes
// back to the system).
void pictureMemory(int64_t& held, int64_t& idle);

// The next decoded frame of stream `stream`: reads and sends packets as the decoder asks for them
// and drains the decoder once the file ends (then sets `eof`, cleared by the caller after a seek).
// `onPacket` sees each packet of the stream before it is sent (to set skip_frame or add side data) and ends
// the reading early by returning false. Damaged packets and frames are skipped.
// 0 with a frame in `out`, AVERROR_EOF when drained, another negative AVERROR on failure.
int receiveFrame(AVFormatContext* ic, AVCodecContext* dec, int stream, AVPacket* pkt, AVFrame* out, bool& eof,
                 const std::function<bool(AVPacket*)>& onPacket = {});

// Lets the decoder skip the picture of packet `p` when it ends at or before `target` (in the
// stream's time base; AV_NOPTS_VALUE or INT64_MAX for none) and nothing refers to it: such a
// picture can never be the one asked for. Set per packet, so pictures near the target decode.
void skipIfEndsBefore(AVCodecContext* dec, const AVPacket* p, int64_t target);

// While a DecodeCancel lives on a thread, the decodes run there give up once `flag` is set,
// keeping the pictures they have: a paused preview readying playback gives way to the next wish.
class DecodeCancel {
public:
    explicit DecodeCancel(const std::atomic<bool>* flag);
    ~DecodeCancel();
    DecodeCancel(const DecodeCancel&) = delete;
    DecodeCancel& operator=(const DecodeCancel&) = delete;

private:
    const std::atomic<bool>* previous_;
    int previousChecks_;
};
bool decodeCancelled();

// Tests: stoppable work (a paused preview readying playback or decoding ahead, a preview's graph
// build, an export) that has come to its `steps`-th step waits there until it is stopped (0 lifts
// the hold), so that a test's wish, release or stop comes while it runs, however fast the machine
// is. stoppableWorkHeld() counts the work waiting so.
void holdStoppableWork(int steps);
int stoppableWorkHeld();
// A step of stoppable work, counted in `steps`: true once `stop` is set.
bool stoppableStep(int& steps, const std::atomic<bool>& stop);

// The stream's clockwise display rotation from its display matrix: 0, 90, 180 or 270
// (other angles are rounded to the nearest quarter turn).
int streamRotation(const AVStream* st);

// swscale colour-space constant for a frame: its own tag, or BT.601 when untagged, at any size
// (what FFmpeg's scaler assumes, so that the engine shows an untagged source as FFmpeg does).
int swsColorspace(const AVFrame* f);
bool isFullRange(const AVFrame* f);
// The non-deprecated twin of a "J" pixel format (yuvj420p → yuv420p); others unchanged.
AVPixelFormat unJ(AVPixelFormat fmt);

// Microseconds since the epoch of a steady clock (for timings in tests and logs).
int64_t nowUs();

// The cores this process may run on (taskset, cgroups' cpusets), not all the machine's.
int usableCores();
// Threads for one media job: the cores this process may use, at most `most`.
int decoderThreads(int most);
// The cores of this process's set that other processes left idle lately (over the time since
// the figure was last made, a quarter of a second at least); all of them on the first call or
// where the kernel does not tell.
double spareCores();
// Tests: spareCores() answers `cores` instead of measuring; a negative figure measures again.
void setSpareCoresForTests(double cores);

// Still-picture demuxers (image2 and the *_pipe family, GIF, APNG): no timeline of their own.
bool isPictureFormat(const AVInputFormat* f);
// An animated GIF or APNG (more than one frame; stream info read): a clip, not a picture,
// for probing, snapshots and the graph alike.
bool isAnimatedPicture(const AVFormatContext* ic, const AVStream* st);

bool isAttachedPic(const AVStream* st);
// Whether the container header alone answers what probing asks (sizes, rates, sound format,
// duration): then avformat_find_stream_info, which opens decoders and reads packets, can be
// skipped. Never for still-picture demuxers, which learn the size only by decoding.
bool headerIsEnough(const AVFormatContext* ic, bool picture);
// The picture stream: a real video stream first; cover art only when `coverArt` and there is no
// other. Text and unknown codecs never count. -1 when there is none.
int pickVideoStream(const AVFormatContext* ic, bool coverArt);

// Lowers FFmpeg's logging to errors, once, unless ZV_FFMPEG_LOG asks for a level (an AV_LOG_* number)
// or someone already chose a level.
void quietLogs();

// --- Audio encoding helpers shared by the writers ---------------------------------------------
// The encoder's planar float when it takes it, else its first format.
AVSampleFormat preferredSampleFormat(const AVCodec* c);
// Opens an audio encoder feeding a new stream of `oc`: the codec's preferred sample format, `rate`
// Hz, `channels` channels in the default order, `bitRate` bit/s (0: the codec's own default).
int openAudioEncoder(const AVCodec* c, AVFormatContext* oc, int rate, int channels, int64_t bitRate, CodecPtr& enc,
                     AVStream*& st);
// The decoder's channel layout, made explicit when the stream only gave a channel count.
void channelLayoutOf(const AVCodecContext* dec, AVChannelLayout* out);
// An audio frame with a buffer for `samples` samples in the encoder's format and layout.
FramePtr audioFrame(const AVCodecContext* enc, int samples);
// Converts `samples` input samples (null input: what the converter still holds) and appends the
// result to `fifo`, which is in the encoder's format. 0 or a negative AVERROR.
int convertToFifo(SwrContext* swr, const AVCodecContext* enc, AVAudioFifo* fifo, const uint8_t** in, int samples);
// Sends every packet the encoder has ready to the muxer, holding `mux` (when given) around each
// write: a muxer fed by encoders on two threads. 0 or a negative AVERROR.
int writePackets(AVCodecContext* enc, AVFormatContext* oc, AVStream* st, AVPacket* pkt, std::mutex* mux = nullptr);
// Hands whole encoder frames from `fifo` to the encoder (all that is left when `flush`, then the
// encoder's own flush), numbering samples from `nextPts`, and writes the packets.
int encodeFifo(AVCodecContext* enc, AVAudioFifo* fifo, bool flush, int64_t& nextPts, AVFormatContext* oc, AVStream* st,
               AVPacket* pkt, std::mutex* mux = nullptr);

} // namespace zv::engine::ff
