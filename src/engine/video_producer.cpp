// "zv_video": the engine's own video producer. MLT's avformat producer makes a swscale context for
// every decoded picture (four, one per column slice), converts 4:2:0 to 4:2:2 on the way, picks
// a variable-rate source's pictures by frame count and crashes when its file cannot be opened.
// This one decodes with libavcodec and hands the decoder's planar 4:2:0 through untouched when
// that is what the consumer asks for; other formats go through a converter kept per thread. The
// picture shown at an output time is the last one whose presentation time is not after it.
// Sound still comes from an avformat producer of the same file with its pictures off (opened
// only once sound is asked for). A source played at another speed shows the picture at
// position / fps x speed and takes its sound from MLT's timewarp (pitch kept): its pictures then
// come from the same decoders as every other source, handed over between the speeds of a file,
// instead of a timewarp of its own that opens the file again and decodes 2 s ahead of each seek.
#include "media_ff.h"
#include "scaler_cache.h"
#include "services.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <framework/mlt.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace zv::engine {

namespace {

constexpr double kEps = 1e-4;      // seconds: rational time conversions land within this
constexpr double kSeekAhead = 2.0; // decode forward up to this far instead of seeking
constexpr size_t kKeep = 8;        // decoded pictures kept: parallel render threads ask out of order
constexpr int kNearby = 4;        // frames before a seek's target decoded even when unreferenced
constexpr size_t kKeepIdle = 2;    // kept once a source rests: the picture shown and the one after
constexpr int64_t kRestMs = 250;   // a source not asked for this long rests
constexpr size_t kMaxOpen = 12;    // open decoders beyond this close, least recently used first
// Files held by sources without an open decoder beyond this are let go of, least recently used
// first: a timeline of a thousand clips of as many files held as many descriptors (and each source's
// sound reader its file and buffers) for clips far from the playhead. A source lets go of its file
// after the idle time as well, and opens it again by name when it is next asked for a picture.
constexpr size_t kMaxHeld = 24;
constexpr int64_t kHandOverMs = 40; // a decoder resting this long may pass to another source of its file
// Decoders asked for a paused picture this long before the latest one are the paused picture's
// (one picture asks each of its sources in turn): they stay open however long it rests, so that
// Play goes on from the picture they hold instead of decoding again from a key frame.
constexpr int64_t kStillSetMs = 2000;
std::atomic<int64_t> g_lastStillMs{0};
std::atomic<int64_t> g_picturesDecoded{0};
std::atomic<int64_t> g_streamInfosRead{0};
// A source's own decoder this few pictures short of a picture decodes it soon enough: nothing is
// decoded ahead for it.
constexpr int kAheadNear = 4;

// Set on the preview's thread while it decodes ahead (DecodeAheadScope): the pictures it asks
// for go to each source's second decoder (stopped by the thread's ff::DecodeCancel).
thread_local bool t_ahead = false;
// While a StillPictureScope lives on the thread: when it began (ms), else -1.
thread_local int64_t t_stillSince = -1;

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What a producer needs to know of a file before it decodes anything.
struct StreamInfo {
    int width = 0, height = 0;
    AVRational sar{0, 1}, rate{0, 1};
    AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;
    double duration = 0;
    int rotation = 0;
    bool hasAudio = false;
    // what reading the stream info found, for later opens of the file to skip that reading
    int stream = -1;
    double start = 0;
    std::shared_ptr<const AVCodecParameters> par;
    // False while only the container's header was read: what decoding tells (sample aspect, field
    // order, the codec's details, the start) comes before the source's first frame. A graph of a
    // thousand files opens each; reading every one's stream info decodes pictures of each.
    bool complete = true;
};

class Decoder;

// A file by identity: the same file under another name (each source holds its own descriptor).
struct FileKey {
    uint64_t dev = 0, ino = 0;
    int64_t size = 0, mtime = 0;
    bool operator==(const FileKey&) const = default;
};

// Every decoder of the process: each opens on its first picture and closes after resting a while
// or when too many are open, and decoding threads come from one budget. A timeline of many clips
// and picture-in-picture scenes makes a source per item, and few of them are ever decoding at once.
class DecoderPool {
public:
    static DecoderPool& instance() {
        static auto* pool = new DecoderPool; // never destroyed: the closing thread may outlive statics
        return *pool;
    }

    void add(Decoder* d) {
        std::lock_guard<std::mutex> lock(mutex_);
        all_.push_back(d);
    }
    void remove(Decoder* d) {
        std::lock_guard<std::mutex> lock(mutex_);
        all_.erase(std::remove(all_.begin(), all_.end(), d), all_.end());
    }

    // Threads for a decoder about to open (at least one), taken from the budget.
    int takeThreads(int each) {
        const int total = std::max(8, 2 * ff::decoderThreads(1 << 16));
        std::lock_guard<std::mutex> lock(mutex_);
        const int n = std::max(1, std::min(each, total - threads_));
        threads_ += n;
        return n;
    }
    // A decoder's share of the cores: frame threads wait on one another, so where other work
    // keeps a core busy they lose more to that wait than they gain (a paused seek on two cores,
    // one of them busy, takes a sixth longer with two threads than with one).
    // A seek that decodes a long run from its key frame to the picture asked for is the exception:
    // frame threads work through such a run side by side, and it is the wait the user sees after an
    // edit or a jump (27 pictures of a 1080p source: 200 ms on one thread, 130 ms on two cores
    // both busy elsewhere too).
    static int threadsWanted(int run = 0) {
        const int most = ff::decoderThreads(4);
        const int spare = std::clamp(int(ff::spareCores() + 0.25), 1, most);
        return run >= kLongRun ? std::max(spare, std::min(2, most)) : spare;
    }
    static constexpr int kLongRun = 10; // pictures from the key frame
    void opened(Decoder* self);
    // Keeps the open decoder of a source that goes (its clip given another speed makes a new
    // source of the file) for the next source of that file to take over, a short while.
    void park(Decoder& going);
    // An open decoder of the same file that rests and is not busy, locked, for `taker` to take
    // over instead of opening another: items cut from one file follow one another on a
    // timeline, and a clip given another speed is a new source of its file. Of several, the one
    // nearest before `t` (file seconds), which decodes least to reach it. Null when there is none.
    Decoder* donorFor(const Decoder* taker, const FileKey& key, double t, std::unique_lock<std::mutex>& donorLock);
    void closed(int threads) {
        std::lock_guard<std::mutex> lock(mutex_);
        threads_ -= threads;
        --open_;
    }
    void giveBack(int threads) {
        std::lock_guard<std::mutex> lock(mutex_);
        threads_ -= threads;
    }
    void hold(int threads) {
        std::lock_guard<std::mutex> lock(mutex_);
        threads_ += threads;
    }
    // Shelves the codec of an open decoder of another file coded as `par` that the paused picture
    // begun at `since` (ms) has not asked for, the least recently used: the picture shown before
    // an edit, say. True when one was shelved.
    bool shelveOneNotShown(const Decoder* taker, const AVCodecParameters* par, int64_t since);

    int64_t openCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }
    // A source took hold of its file (a descriptor, and maybe a sound reader): beyond the cap the
    // least recently used resting ones let go of theirs.
    void fileHeld(Decoder* self);
    void fileTaken() { ++held_; }
    void fileReleased() { --held_; }
    int64_t heldCount() const { return held_.load(); }
    int64_t threadCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }
    void setIdleMs(int64_t ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        idleMs_ = ms > 0 ? ms : kDefaultIdleMs;
        wake_.notify_all();
    }

private:
    static constexpr int64_t kDefaultIdleMs = 3000;

    void sweepLocked(const Decoder* except, bool overCap);
    // Deletes kept decoders of sources gone that were closed or taken over (lock held, let go of
    // while deleting).
    void dropParked(std::unique_lock<std::mutex>& lock);
    void releaseFilesLocked(const Decoder* except, int64_t now);
    void startLocked();
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Decoder*> all_;
    int64_t open_ = 0;
    std::atomic<int64_t> held_{0};
    int threads_ = 0;
    int64_t idleMs_ = kDefaultIdleMs;
    bool running_ = false;
};

// A file's picture stream, decoded in presentation order, with the last few pictures kept. The
// file is opened on the first picture asked for, through a descriptor held from the start (a file
// removed meanwhile still opens), and closed again when the pool says so.
class Decoder {
public:
    // `ahead`: a source's second decoder, which decodes a picture the preview expects to be asked
    // for next; it takes no other decoder over, is taken over by none but its source's own, and
    // does not close for resting.
    explicit Decoder(bool ahead = false) : ahead_(ahead) { DecoderPool::instance().add(this); }
    ~Decoder() {
        DecoderPool::instance().remove(this);
        close();
        std::lock_guard<std::mutex> lock(mutex_);
        releaseFileLocked();
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Holds the file and reads what it holds: from an earlier producer of the same file when
    // there was one, else by opening it once.
    bool init(const std::string& path) {
        std::unique_lock<std::mutex> lock(mutex_);
        path_ = path;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO must not block
        if (fd < 0)
            return false;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return false;
        }
        key_ = keyOf(st);
        takeFileLocked(fd);
        lastUse_.store(nowMs(), std::memory_order_relaxed);
        const FileKey& key = key_;
        if (!lookUp(key, info_)) {
            if (!readInfoLocked(true))
                return false;
            if (info_.complete)
                remember(key, info_);
        }
        complete_.store(info_.complete, std::memory_order_release);
        lock.unlock();
        DecoderPool::instance().fileHeld(this);
        return true;
    }

    // With the lock held: the file's stream info, read once; with `headerOnly`, from the container's
    // header alone where it tells the size, rate and length.
    bool readInfoLocked(bool headerOnly) {
        if (!openInput(headerOnly ? &headerOnly : nullptr))
            return false;
        takeInfoLocked(!headerOnly);
        ic_.reset(); // the decoder opens when a picture is asked for
        return true;
    }

    // With the lock held and the file open: what its open input tells.
    void takeInfoLocked(bool complete) {
        const AVStream* s = ic_->streams[stream_];
        const AVCodecParameters* par = s->codecpar;
        info_.width = par->width;
        info_.height = par->height;
        info_.sar = s->sample_aspect_ratio.num > 0 ? s->sample_aspect_ratio : par->sample_aspect_ratio;
        info_.rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
        info_.fieldOrder = par->field_order;
        info_.duration = duration_;
        info_.stream = stream_;
        info_.start = start_;
        if (AVCodecParameters* par = avcodec_parameters_alloc()) {
            if (avcodec_parameters_copy(par, s->codecpar) >= 0)
                info_.par.reset(par, [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
            else
                avcodec_parameters_free(&par);
        }
        info_.rotation = ff::streamRotation(s);
        for (unsigned i = 0; i < ic_->nb_streams; ++i)
            info_.hasAudio = info_.hasAudio || ic_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        info_.complete = complete;
        if (!complete)
            info_.par.reset(); // incomplete: the decoder's first open reads the stream info
    }

    bool infoComplete() const { return complete_.load(std::memory_order_acquire); }

    // Reads what the header did not tell, before the source's first frame; the length stays the
    // header's, which the producer was made with (and later producers of the file take). False when
    // it was complete already or the file cannot be read now.
    bool completeInfo() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (info_.complete)
            return false;
        const double duration = info_.duration;
        StreamInfo known;
        if (lookUp(key_, known) && known.complete) {
            info_ = known;
        } else {
            // an open input had its stream info read (or copied from a complete one) when it opened
            if (ic_)
                takeInfoLocked(true);
            else if (!holdFileLocked() || !readInfoLocked(false))
                return false;
            info_.duration = duration;
            remember(key_, info_);
        }
        complete_.store(true, std::memory_order_release);
        return true;
    }

    static FileKey keyOf(const struct stat& st) {
        return FileKey{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                       int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }

    // With the lock held: holds the file again when it let go of it, opened by its name and only
    // while the name still leads to the same file (the same inode, size and time): a file removed
    // or written anew since is offline. Every open goes through the held descriptor's name.
    bool holdFileLocked() {
        if (fd_ >= 0)
            return true;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        if (!sameFile(fd, key_)) {
            ::close(fd);
            return false;
        }
        takeFileLocked(fd);
        return true;
    }
    void takeFileLocked(int fd) {
        fd_ = fd;
        name_ = "/proc/self/fd/" + std::to_string(fd_);
        holdLocked();
    }
    // With the lock held: counts as holding something of its file (its descriptor, its open
    // decoder's input or its sound reader) until releaseFileLocked.
    void holdLocked() {
        if (!holding_.exchange(true, std::memory_order_relaxed))
            DecoderPool::instance().fileTaken();
    }
    // With the lock held: the open input holds the file from here on, so the descriptor goes.
    void dropDescriptorLocked() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // With the lock held and the decoder closed: lets go of the file and what the source keeps
    // open of it beside the decoder (its sound reader).
    void releaseFileLocked() {
        if (!holding_.load(std::memory_order_relaxed))
            return;
        if (onRelease_ && !onRelease_())
            return; // what it holds beside is in use: another time
        dropDescriptorLocked();
        holding_.store(false, std::memory_order_relaxed);
        DecoderPool::instance().fileReleased();
    }
    // Called with the decoder's lock held when the file is let go of, to let go of what the source
    // keeps open beside the decoder; false when that is in use now (the file is kept then).
    void setOnRelease(std::function<bool()> f) {
        std::lock_guard<std::mutex> lock(mutex_);
        onRelease_ = std::move(f);
    }
    // Holds the file for a reader beside the decoder, so that letting go of it when the source rests
    // lets go of that reader too.
    void holdFile() {
        std::lock_guard<std::mutex> lock(mutex_);
        lastUse_.store(nowMs(), std::memory_order_relaxed);
        holdLocked();
    }
    // Marks the source used without a picture (its sound was asked for).
    void touch() { lastUse_.store(nowMs(), std::memory_order_relaxed); }
    // The file it was made on, by identity (set once, before it is shared).
    const FileKey& fileKey() const { return key_; }
    const std::string& path() const { return path_; }
    static bool sameFile(int fd, const FileKey& key) {
        struct stat st {};
        return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && keyOf(st) == key;
    }

    const StreamInfo& info() const { return info_; }

    // A new reference to the picture shown at `t` seconds from the file's start (its first picture
    // before that); null when nothing can be decoded.
    // `still`: asked for a picture shown on its own (a paused preview), not one of a run of
    // pictures that render threads ask for side by side.
    // The thread's ff::DecodeCancel, once set, stops the decoding before the picture: null then.
    ff::FramePtr frameAt(double t, bool still) {
        lastUse_.store(nowMs(), std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!dec_ && !openLocked(t))
            return nullptr;
        lastUse_.store(nowMs(), std::memory_order_relaxed);
        heldStill_ = still;
        if (still && !ahead_)
            g_lastStillMs.store(nowMs(), std::memory_order_relaxed);
        const bool back = !recent_.empty() && askedBack(t);
        // Before a seek's target only the pictures that others refer to are decoded; render
        // threads playing ask for a few just before it, and a paused preview stepping back asks
        // for the ones before, so those decode in full. A paused seek elsewhere needs its own
        // picture only.
        const bool stepBack = back && t > recent_.front().t - 1.0;
        const int nearby = !still ? kNearby : stepBack ? int(kKeep) : 0;
        // A paused picture elsewhere needs its own picture and the one before (a step back);
        // keeping a playing run's eight made every source a paused seek touched hold 24 MB at 1080p.
        keep_ = still && !stepBack ? kKeepIdle : kKeep;
        if (recent_.empty() || (t > recent_.back().t + kSeekAhead && !eof_) || back) {
            seek(t, nearby);
        } else if (!eof_ && t > recent_.back().t + (nearby + 1) / frameRate()) {
            // ahead within reach (scrubbing forward): from a key frame on the way where there is
            // one, else on from here; either way skipping as a seek does
            if (keyFrameAfter(recent_.back().t, t))
                seek(t, nearby);
            else
                skipUntil(t, nearby);
        }
        for (int attempt = 0;; ++attempt) {
            // Up to the first picture after `t`, as pictures of a variable-rate file can share a
            // time; a paused preview stops at the picture at `t` where no two have shared one.
            const bool exact = still && !sharedTimes_;
            while (!eof_ &&
                   (recent_.empty() || (recent_.back().t <= t + kEps && !(exact && recent_.back().t >= t - kEps)))) {
                if (ff::decodeCancelled())
                    return nullptr;
                if (!decodeNext())
                    break;
            }
            // a seek that landed after its target (an inexact index) goes further back
            if (!recent_.empty() && t + kEps < recent_.front().t && recent_.front().t > first_ + kEps && attempt < 3 &&
                t > 0 && !ff::decodeCancelled()) {
                seek(t - 2.0 * (attempt + 1), kNearby);
                continue;
            }
            break;
        }
        if (recent_.empty())
            return nullptr;
        const AVFrame* pick = recent_.front().frame.get();
        for (const Shown& s : recent_)
            if (s.t <= t + kEps)
                pick = s.frame.get();
        ff::FramePtr out = ff::makeFrame();
        if (!out || av_frame_ref(out.get(), pick) < 0)
            return nullptr;
        lastUse_.store(nowMs(), std::memory_order_relaxed);
        return out;
    }

    // Pictures to decode before the one shown at `t` from where the decoder stands: 0 when it holds
    // it, -1 when it would seek (closed, asked back, or a key frame or more than the reach ahead
    // on the way).
    int distanceTo(double t) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!dec_ || recent_.empty())
            return -1;
        if (askedBack(t))
            return -1;
        const double last = recent_.back().t;
        if (t <= last + kEps || eof_)
            return 0;
        if (t > last + kSeekAhead || keyFrameAfter(last, t))
            return -1;
        return std::max(1, int(std::ceil((t - last) * frameRate() - kEps)));
    }

    // With the lock held and pictures decoded: whether `t` lies before what it holds (and after the
    // file's first picture) or in a hole a seek skipped, which only a seek back reaches.
    bool askedBack(double t) const {
        return (t + kEps < recent_.front().t && recent_.front().t > first_ + kEps) || t + kEps < holeUntil_;
    }

    // Takes over `from` (another decoder of the same file): its position and pictures replace
    // what this one held.
    void adopt(Decoder& from) {
        std::scoped_lock lock(mutex_, from.mutex_);
        if (!from.dec_)
            return;
        if (dec_)
            DecoderPool::instance().closed(closeLocked());
        takeOver(from);
        lastUse_.store(nowMs(), std::memory_order_relaxed);
    }

    // Takes over the open decoder of a source that goes, with what names its file, for a new
    // source of the file to take over in turn (see DecoderPool::park). False when it was not open
    // or did not serve a paused picture.
    bool takeOverGoing(Decoder& from) {
        std::scoped_lock lock(mutex_, from.mutex_);
        if (!from.dec_ || from.ahead_ || !from.heldStill_) // only a paused picture's: an export's go
            return false;
        takeOver(from);
        key_ = from.key_;
        info_ = from.info_;
        complete_.store(info_.complete, std::memory_order_release);
        path_ = from.path_;
        heldStill_ = from.heldStill_;
        parked_ = true;
        lastUse_.store(from.lastUse_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return true;
    }
    bool parked() const { return parked_; }

    // Called by the pool with the pool's lock held: closes when resting longer than `idleMs` (or
    // `forceMs` when too many are open), else lets go of pictures kept for out-of-order threads.
    // Never waits for a decoder that is busy. Returns the threads freed, -1 when it stays open.
    int tidy(int64_t now, int64_t idleMs, int64_t forceMs) {
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || !dec_)
            return -1;
        const int64_t last = lastUse_.load(std::memory_order_relaxed);
        const int64_t rest = now - last;
        if (parked_ && rest >= kRestMs)
            return closeLocked(); // kept for a new source of its file, which did not come
        const bool paused =
            ahead_ || (heldStill_ && last >= g_lastStillMs.load(std::memory_order_relaxed) - kStillSetMs);
        if ((rest >= idleMs && !paused) || (forceMs >= 0 && rest >= forceMs)) {
            const int n = closeLocked();
            releaseFileLocked();
            return n;
        }
        if (rest >= kRestMs)
            while (recent_.size() > kKeepIdle)
                recent_.pop_front();
        return -1;
    }
    // Called by the pool with the pool's lock held: shelves the codec (ff::shelveDecoder) when it
    // last served a paused picture before `since` (ms) and is coded as `par`. Returns the threads
    // freed, -1 when it stays open.
    int shelveIfNotShown(int64_t since, const AVCodecParameters* par) {
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || !dec_ || ahead_ || !heldStill_ || lastUse_.load(std::memory_order_relaxed) >= since ||
            !info_.par || !ff::keptForOthers(info_.par.get(), par))
            return -1;
        return closeLocked();
    }
    bool isOpen() const { return open_.load(std::memory_order_relaxed); }
    // Called by the pool with the pool's lock held: a source without an open decoder lets go of its
    // file when it has rested `idleMs`, or at once with `force`. True when it did.
    bool releaseResting(int64_t now, int64_t idleMs, bool force) {
        if (ahead_ || !holding_.load(std::memory_order_relaxed))
            return false;
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || dec_)
            return false;
        if (!force && now - lastUse_.load(std::memory_order_relaxed) < idleMs)
            return false;
        releaseFileLocked();
        return true;
    }
    bool holding() const { return holding_.load(std::memory_order_relaxed); }
    // With the lock held: how far it decodes on to show `t` (0: it holds that picture); a seek's
    // worth when it would seek.
    double reach(double t) const {
        if (recent_.empty())
            return kSeekAhead * 2;
        if (recent_.front().t <= t + kEps && recent_.back().t >= t - kEps)
            return 0;
        if (recent_.back().t < t && t <= recent_.back().t + kSeekAhead && !eof_)
            return t - recent_.back().t;
        return kSeekAhead * 2;
    }
    bool isAhead() const { return ahead_; }
    const FileKey& key() const { return key_; }
    std::mutex& mutex() { return mutex_; }
    int64_t lastUse() const { return lastUse_.load(std::memory_order_relaxed); }

private:
    struct Shown {
        ff::FramePtr frame;
        double t;
    };

    // What earlier producers read of each file, so that more clips of a used file open nothing.
    static std::mutex& infoMutex() {
        static auto* m = new std::mutex;
        return *m;
    }
    static std::vector<std::pair<FileKey, StreamInfo>>& infos() {
        static auto* v = new std::vector<std::pair<FileKey, StreamInfo>>;
        return *v;
    }
    static bool lookUp(const FileKey& key, StreamInfo& out) {
        std::lock_guard<std::mutex> lock(infoMutex());
        for (const auto& [k, v] : infos())
            if (k == key) {
                out = v;
                return true;
            }
        return false;
    }
    static void remember(const FileKey& key, const StreamInfo& info) {
        std::lock_guard<std::mutex> lock(infoMutex());
        auto& v = infos();
        if (v.size() >= 256)
            v.erase(v.begin());
        v.emplace_back(key, info);
    }

    // Picks the picture stream to decode; the demuxer drops the packets of every other.
    void readOnly(int stream) {
        stream_ = stream;
        for (unsigned i = 0; i < ic_->nb_streams; ++i)
            if (int(i) != stream_)
                ic_->streams[i]->discard = AVDISCARD_ALL;
    }

    // With `headerOnly` (set to whether it stayed so): the stream info is read only where the
    // container's header does not tell enough.
    bool openInput(bool* headerOnly = nullptr) {
        if (ff::openInput(name_.c_str(), ic_) < 0)
            return false;
        if (headerOnly)
            *headerOnly = *headerOnly && ff::headerIsEnough(ic_.get(), false);
        if (!headerOnly || !*headerOnly) {
            if (avformat_find_stream_info(ic_.get(), nullptr) < 0)
                return false;
            ++g_streamInfosRead;
        }
        stream_ = ff::pickVideoStream(ic_.get(), false);
        if (stream_ < 0)
            return false;
        AVStream* st = ic_->streams[stream_];
        readOnly(stream_);
        start_ = ic_->start_time != AV_NOPTS_VALUE ? double(ic_->start_time) / AV_TIME_BASE : 0.0;
        duration_ = ic_->duration > 0  ? double(ic_->duration) / AV_TIME_BASE
                    : st->duration > 0 ? double(st->duration) * av_q2d(st->time_base)
                                       : 0.0;
        return true;
    }

    // Opens the file again as the first open of it found it (stream, start, codec parameters),
    // without reading its stream info once more: that decodes pictures, and a timeline of many
    // items of one file opens it once per item that is shown. False when it cannot.
    bool reopenKnown() {
        if (!info_.par || ff::openInput(name_.c_str(), ic_) < 0) {
            ic_.reset();
            return false;
        }
        if (info_.stream < 0 || unsigned(info_.stream) >= ic_->nb_streams ||
            ic_->streams[info_.stream]->codecpar->codec_id != info_.par->codec_id ||
            avcodec_parameters_copy(ic_->streams[info_.stream]->codecpar, info_.par.get()) < 0) {
            ic_.reset();
            return false;
        }
        readOnly(info_.stream);
        start_ = info_.start;
        duration_ = info_.duration;
        return true;
    }

    bool openLocked(double t) {
        if (failed_)
            return false; // a file that once failed stays black rather than retrying per picture
        DecoderPool& pool = DecoderPool::instance();
        if (!ahead_) { // a resting decoder of the file may hold the paused picture: not the second's to take
            std::unique_lock<std::mutex> donorLock;
            if (Decoder* d = pool.donorFor(this, key_, t, donorLock)) {
                takeOver(*d);
                return true;
            }
        }
        if (!ic_ && (!holdFileLocked() || (!reopenKnown() && !openInput()))) {
            failed_ = true;
            ic_.reset();
            return false;
        }
        dropDescriptorLocked();
        // threads for the run its first picture decodes from the key frame: a count can only be
        // chosen when a codec opens
        int threads = pool.takeThreads(DecoderPool::threadsWanted(runFromKeyFrame(t)));
        // A codec another file let go of, or, for a paused picture, one of a file that picture does
        // not show: its tables and threads are there, where a new one faults in a thousand pages.
        const AVStream* st = ic_->streams[stream_];
        int warmThreads = threads;
        bool warm = ff::takeWarmDecoder(st, dec_, warmThreads, true) == 0;
        if (!warm && !ahead_ && t_stillSince >= 0 && pool.shelveOneNotShown(this, st->codecpar, t_stillSince))
            warm = ff::takeWarmDecoder(st, dec_, warmThreads, true) == 0;
        if (warm) {
            giveExtradata_ = true;
            if (warmThreads != threads) {
                pool.giveBack(threads);
                pool.hold(warmThreads);
                threads = warmThreads;
            }
        } else if (ff::openDecoder(st, dec_, threads) < 0) {
            pool.giveBack(threads);
            dec_.reset();
            ic_.reset();
            failed_ = true;
            return false;
        }
        threads_ = threads;
        pkt_ = ff::makePacket();
        recent_.clear();
        eof_ = readAll_ = false;
        open_.store(true, std::memory_order_relaxed);
        pool.opened(this);
        return true;
    }

    // Moves an open decoder's file, decoder and pictures here (both locked); the pool's counts
    // stay as they are.
    void takeOver(Decoder& d) {
        ic_ = std::move(d.ic_);
        dec_ = std::move(d.dec_);
        pkt_ = std::move(d.pkt_);
        recent_ = std::move(d.recent_);
        d.recent_.clear();
        skipBefore_ = d.skipBefore_;
        holeUntil_ = d.holeUntil_;
        sharedTimes_ = d.sharedTimes_;
        giveExtradata_ = d.giveExtradata_;
        stream_ = d.stream_;
        eof_ = d.eof_;
        readAll_ = d.readAll_;
        atStart_ = d.atStart_;
        start_ = d.start_;
        duration_ = d.duration_;
        first_ = d.first_;
        nextT_ = d.nextT_;
        threads_ = d.threads_;
        d.threads_ = 0;
        d.open_.store(false, std::memory_order_relaxed);
        open_.store(true, std::memory_order_relaxed);
    }

    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dec_)
            DecoderPool::instance().closed(closeLocked());
        ic_.reset();
    }

    // Frees the decoder, its file and its pictures, its codec kept for another file
    // (ff::shelveDecoder: the source of a clip an edit took out leaves it to the one brought in);
    // returns the threads it held.
    int closeLocked() {
        open_.store(false, std::memory_order_relaxed);
        recent_.clear();
        pkt_.reset();
        if (dec_)
            ff::shelveDecoder(std::move(dec_), ic_->streams[stream_], threads_);
        ic_.reset();
        const int n = threads_;
        threads_ = 0;
        return n;
    }

    // Trades the codec for a kept one with the share of threads it should have now (a seek drops
    // what it holds anyway), for a seek that decodes `run` pictures from its key frame. FFmpeg
    // takes a thread count only when a codec opens, and a codec opened for a seek cost more than
    // the threads win (3-5 ms and its first pictures' page faults, twice with two threads): with
    // none kept it stays as it is.
    void retune(int run) {
        const int wanted = DecoderPool::threadsWanted(run);
        if (wanted == threads_)
            return;
        DecoderPool& pool = DecoderPool::instance();
        int n = pool.takeThreads(wanted);
        ff::CodecPtr d;
        if (n == threads_ || ff::takeWarmDecoder(ic_->streams[stream_], d, n) < 0) {
            pool.giveBack(n);
            return;
        }
        ff::shelveDecoder(std::move(dec_), ic_->streams[stream_], threads_);
        pool.giveBack(threads_);
        dec_ = std::move(d);
        threads_ = n;
        giveExtradata_ = true;
    }

    // Pictures a seek to `t` decodes from the key frame it lands on (none known: not a long run).
    int runFromKeyFrame(double t) const {
        AVStream* st = ic_->streams[stream_];
        const double target = std::max(0.0, t) + start_;
        const int64_t key = ff::indexedKeyFrameAtOrBefore(st, int64_t(std::floor(target / av_q2d(st->time_base))));
        return key == AV_NOPTS_VALUE ? 0 : int((target - double(key) * av_q2d(st->time_base)) * frameRate());
    }

    void seek(double t, int nearby) {
        AVStream* st = ic_->streams[stream_];
        const double target = std::max(0.0, t) + start_;
        int64_t ts = int64_t(std::floor(target / av_q2d(st->time_base)));
        retune(runFromKeyFrame(t));
        if (t <= 0)
            ts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        if (av_seek_frame(ic_.get(), stream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(ic_.get(), -1, int64_t(target * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(dec_.get());
        recent_.clear();
        eof_ = readAll_ = false;
        atStart_ = t <= 0;
        nextT_ = -1;
        skipBefore_ = AV_NOPTS_VALUE;
        holeUntil_ = -1;
        skipUntil(t, nearby);
    }

    // Pictures that end more than `nearby` frames before `t` are not shown now: those nothing
    // refers to are not decoded (B-frames, often half of a GOP). That leaves holes, which a
    // later ask fills by seeking again.
    void skipUntil(double t, int nearby) {
        const double until = t - nearby / frameRate();
        if (until <= 0)
            return;
        skipBefore_ = int64_t(std::floor((until + start_) / av_q2d(ic_->streams[stream_]->time_base)));
        holeUntil_ = std::max(holeUntil_, until);
    }

    double frameRate() const { return info_.rate.num > 0 && info_.rate.den > 0 ? av_q2d(info_.rate) : 30.0; }

    // Whether the file's index has a key frame after `from` and at or before `to` (seconds from
    // the file's start).
    bool keyFrameAfter(double from, double to) const {
        AVStream* st = ic_->streams[stream_];
        const double tb = av_q2d(st->time_base);
        const int64_t key = ff::indexedKeyFrameAtOrBefore(st, int64_t(std::floor((to + start_) / tb)));
        return key != AV_NOPTS_VALUE && double(key) * tb - start_ > from + kEps;
    }

    bool decodeNext() {
        ff::FramePtr f = ff::makeFrame();
        auto skip = [this](AVPacket* p) {
            ff::skipIfEndsBefore(dec_.get(), p, skipBefore_);
            if (giveExtradata_) // a codec kept from another file: this file's parameter sets first
                giveExtradata_ = !ff::extradataPacket(p, ic_->streams[stream_]);
            return true;
        };
        if (!f || ff::receiveFrame(ic_.get(), dec_.get(), stream_, pkt_.get(), f.get(), readAll_, skip) < 0) {
            eof_ = true; // drained (or failed): the last picture stays shown
            return false;
        }
        const AVStream* st = ic_->streams[stream_];
        double t;
        if (f->best_effort_timestamp != AV_NOPTS_VALUE) {
            t = double(f->best_effort_timestamp) * av_q2d(st->time_base) - start_;
        } else if (nextT_ >= 0) {
            t = nextT_;
        } else {
            t = 0;
        }
        const double step = f->pkt_duration > 0          ? double(f->pkt_duration) * av_q2d(st->time_base)
                            : st->avg_frame_rate.num > 0 ? 1.0 / av_q2d(st->avg_frame_rate)
                                                         : 0.04;
        nextT_ = t + step;
        if (skipBefore_ != AV_NOPTS_VALUE && f->best_effort_timestamp != AV_NOPTS_VALUE &&
            f->best_effort_timestamp >= skipBefore_)
            skipBefore_ = AV_NOPTS_VALUE; // past the target: every picture from here on is wanted
        // pictures arrive in presentation order; a damaged stream may not keep it
        if (!recent_.empty() && t < recent_.back().t + kEps) {
            t = std::max(t, recent_.back().t);
            sharedTimes_ = true;
        }
        if (atStart_) {
            first_ = t;
            atStart_ = false;
        }
        ++g_picturesDecoded;
        recent_.push_back(Shown{std::move(f), t});
        while (recent_.size() > keep_)
            recent_.pop_front();
        return true;
    }

    std::mutex mutex_;
    ff::InputPtr ic_;
    ff::CodecPtr dec_;
    ff::PacketPtr pkt_;
    int stream_ = -1;
    bool eof_ = false;     // no picture left to decode
    bool readAll_ = false; // the file is read; the decoder is draining
    bool atStart_ = false;
    bool failed_ = false; // the file would not open or decode
    double start_ = 0, duration_ = 0, first_ = 0, nextT_ = -1;
    int64_t skipBefore_ = AV_NOPTS_VALUE; // stream time: unreferenced pictures ending by then are skipped
    double holeUntil_ = -1;               // pictures before this may be missing (skipped)
    bool sharedTimes_ = false;            // two pictures were seen at one time
    bool giveExtradata_ = false;          // dec_ was kept from another file: its next packet carries ours
    std::deque<Shown> recent_;
    size_t keep_ = kKeep; // pictures recent_ keeps while decoding for the latest ask
    int fd_ = -1;
    std::atomic<bool> holding_{false}; // holds its file (see holdLocked): read by the pool without the lock
    std::string path_;                 // the name it was made with, to hold the file again by
    std::function<bool()> onRelease_;
    FileKey key_;
    std::string name_; // the held descriptor's name, which every open goes through
    StreamInfo info_;
    std::atomic<bool> complete_{true};
    int threads_ = 0; // decoding threads taken from the pool's budget
    std::atomic<int64_t> lastUse_{0};
    bool heldStill_ = false;        // last asked for a paused picture
    bool parked_ = false;           // kept by the pool after its source went (DecoderPool::park)
    std::atomic<bool> open_{false}; // dec_ is set: read by the pool without the lock
    const bool ahead_;
};

void DecoderPool::opened(Decoder* self) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++open_;
    if (size_t(open_) > kMaxOpen)
        sweepLocked(self, true);
    startLocked();
}

void DecoderPool::park(Decoder& going) {
    if (going.isAhead() || !going.isOpen())
        return;
    auto kept = std::make_unique<Decoder>();
    if (kept->takeOverGoing(going))
        kept.release(); // the pool's now: closed after a rest, deleted by dropParked
}

void DecoderPool::dropParked(std::unique_lock<std::mutex>& lock) {
    std::vector<Decoder*> gone;
    for (Decoder* d : all_)
        if (d->parked() && !d->isOpen())
            gone.push_back(d);
    if (gone.empty())
        return;
    lock.unlock();
    for (Decoder* d : gone)
        delete d; // a taker still holding its lock is waited for
    lock.lock();
}

void DecoderPool::startLocked() {
    if (!running_) {
        running_ = true;
        std::thread([this] { run(); }).detach();
    }
}

void DecoderPool::fileHeld(Decoder* self) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (size_t(held_.load()) > kMaxHeld)
        releaseFilesLocked(self, nowMs());
    startLocked();
}

void DecoderPool::releaseFilesLocked(const Decoder* except, int64_t now) {
    std::vector<std::pair<int64_t, Decoder*>> order; // least recently used first (see sweepLocked)
    for (Decoder* d : all_)
        if (d != except && d->holding() && !d->isOpen())
            order.emplace_back(d->lastUse(), d);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [used, d] : order)
        d->releaseResting(now, idleMs_, size_t(held_.load()) > kMaxHeld);
}

bool DecoderPool::shelveOneNotShown(const Decoder* taker, const AVCodecParameters* par, int64_t since) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::pair<int64_t, Decoder*>> order; // each time read once (see sweepLocked)
    for (Decoder* d : all_)
        if (d != taker && !d->isAhead() && d->isOpen() && !(d->key() == taker->key()))
            order.emplace_back(d->lastUse(), d);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [used, d] : order) {
        const int freed = d->shelveIfNotShown(since, par);
        if (freed >= 0) {
            threads_ -= freed;
            --open_;
            return true;
        }
    }
    return false;
}

Decoder* DecoderPool::donorFor(const Decoder* taker, const FileKey& key, double t,
                               std::unique_lock<std::mutex>& donorLock) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t now = nowMs();
    Decoder* best = nullptr;
    double bestReach = 0;
    for (Decoder* d : all_) {
        // one asked for a picture a moment ago may be asked again by a render thread
        if (d == taker || d->isAhead() || !d->isOpen() || !(d->key() == key) || now - d->lastUse() < kHandOverMs)
            continue;
        std::unique_lock<std::mutex> l(d->mutex(), std::try_to_lock);
        if (!l.owns_lock() || !d->isOpen())
            continue;
        const double reach = d->reach(t);
        if (!best || reach < bestReach) {
            best = d;
            bestReach = reach;
            donorLock = std::move(l); // lets go of the one held before
            if (reach == 0)
                break;
        }
    }
    return best;
}

void DecoderPool::sweepLocked(const Decoder* except, bool overCap) {
    const int64_t now = nowMs();
    // the least recently used first, so that a cap closes those; each time read once, as callers
    // stamp their decoder's use without the pool's lock (a time changing inside the sort breaks it)
    std::vector<std::pair<int64_t, Decoder*>> order;
    for (Decoder* d : all_)
        if (d != except && d->isOpen())
            order.emplace_back(d->lastUse(), d);
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [used, d] : order) {
        // beyond the cap, a source that has not been asked for a moment goes too
        const bool force = overCap && size_t(open_) > kMaxOpen;
        const int freed = d->tidy(now, idleMs_, force ? 100 : -1);
        if (freed >= 0) {
            threads_ -= freed;
            --open_;
        }
    }
}

void DecoderPool::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    // a decoder shelves its codec before it counts as closed, so the last one's is seen here; the
    // thread stays until that codec goes too, so an idle editor holds no codec threads
    while (open_ > 0 || ff::shelvedDecoders() > 0 || held_.load() > 0) {
        wake_.wait_for(lock, std::chrono::milliseconds(std::clamp<int64_t>(idleMs_ / 4, 10, kRestMs)));
        sweepLocked(nullptr, size_t(open_) > kMaxOpen);
        dropParked(lock);
        releaseFilesLocked(nullptr, nowMs());
        // a codec kept for another file goes after the idle time, as an open decoder would
        ff::dropShelvedDecoders(idleMs_);
    }
    running_ = false;
}

struct Producer {
    Decoder decoder;
    // A second decoder of the file, positioned where the preview decoded ahead a picture it expects
    // to be asked for (the picture a likely edit brings under the playhead): the first ask it serves
    // better than `decoder` makes `decoder` take it over, so the edit's picture needs no decoding
    // and the paused picture's decoder was never moved meanwhile.
    std::mutex aheadMutex;
    std::unique_ptr<Decoder> ahead;
    std::atomic<bool> hasAhead{false};
    std::string path;
    mlt_producer producer = nullptr; // this one
    mlt_producer sound = nullptr;    // avformat with its pictures off; made when sound is first asked for
    int soundFd = -1;                // the file the sound reader opens (and reopens) by the descriptor's name
    bool soundTried = false;
    std::mutex soundMutex;
    int outCs = SWS_CS_ITU709; // the profile's colour space for pictures made from RGB
    int mltCs = 709;
    double speed = 1.0, phase = 0; // set once, before the first frame
};

// The picture shown at `t`, from the second decoder where it is nearer than the source's own.
ff::FramePtr frameAt(Producer& p, double t, bool still) {
    if (p.hasAhead.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(p.aheadMutex);
        if (p.ahead) {
            const int there = p.ahead->distanceTo(t);
            const int own = there >= 0 ? p.decoder.distanceTo(t) : -1;
            if (there >= 0 && (own < 0 || there < own)) {
                p.decoder.adopt(*p.ahead);
                p.ahead.reset();
                p.hasAhead.store(false, std::memory_order_release);
            }
        }
    }
    return p.decoder.frameAt(t, still);
}

// Decodes ahead the picture shown at `t` on the second decoder (opened on the first such ask).
// Null when the source's own decoder is about as near, when cancelled or when nothing decodes:
// the picture made of it is never shown.
ff::FramePtr decodeAhead(Producer& p, double t) {
    const int own = p.decoder.distanceTo(t);
    if (own >= 0 && own <= kAheadNear)
        return nullptr;
    std::lock_guard<std::mutex> lock(p.aheadMutex);
    if (!p.ahead) {
        auto d = std::make_unique<Decoder>(true);
        if (!d->init(p.path))
            return nullptr;
        p.ahead = std::move(d);
        p.hasAhead.store(true, std::memory_order_release);
    }
    const int there = p.ahead->distanceTo(t);
    if (own >= 0 && there >= 0 && own <= there)
        return nullptr;
    return p.ahead->frameAt(t, true);
}

int swsFromMlt(int cs) {
    return cs == 601 ? SWS_CS_ITU601 : cs == 240 ? SWS_CS_SMPTE240M : cs == 2020 ? SWS_CS_BT2020 : SWS_CS_ITU709;
}

AVPixelFormat avFormatOf(mlt_image_format f) {
    switch (f) {
    case mlt_image_yuv420p:
        return AV_PIX_FMT_YUV420P;
    case mlt_image_yuv422:
        return AV_PIX_FMT_YUYV422;
    case mlt_image_rgb:
        return AV_PIX_FMT_RGB24;
    default:
        return AV_PIX_FMT_RGBA;
    }
}

bool hasAlpha(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d && (d->flags & AV_PIX_FMT_FLAG_ALPHA);
}

// Turns one plane clockwise by `rot` (90, 180 or 270) into dst (dw x dh).
void turnPlane(const uint8_t* src, int ss, int w, int h, uint8_t* dst, int ds, int rot) {
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = src + size_t(y) * ss;
        for (int x = 0; x < w; ++x) {
            int dx, dy;
            if (rot == 90) {
                dx = h - 1 - y, dy = x;
            } else if (rot == 180) {
                dx = w - 1 - x, dy = h - 1 - y;
            } else {
                dx = y, dy = w - 1 - x;
            }
            dst[size_t(dy) * ds + dx] = row[x];
        }
    }
}

struct Picture {
    uint8_t* data[4] = {};
    int linesize[4] = {};
    int w = 0, h = 0;
    AVPixelFormat fmt = AV_PIX_FMT_NONE;
};

// An MLT pool buffer holding a w x h picture of `fmt`, tightly packed.
uint8_t* poolPicture(AVPixelFormat fmt, int w, int h, Picture& p, int& size) {
    size = av_image_get_buffer_size(fmt, w, h, 1);
    if (size <= 0)
        return nullptr;
    // swscale's vector code may write whole blocks past the end of the last row
    auto* buf = static_cast<uint8_t*>(mlt_pool_alloc(size + 64));
    if (!buf)
        return nullptr;
    av_image_fill_arrays(p.data, p.linesize, buf, fmt, w, h, 1);
    p.w = w, p.h = h, p.fmt = fmt;
    return buf;
}

bool convert(const Picture& in, const Picture& out, int srcCs, bool srcFull, int dstCs) {
    thread_local ThreadScalers scalers;
    return scalers.scale(ScaleKey{in.w, in.h, int(in.fmt), out.w, out.h, int(out.fmt), srcCs, srcFull ? 1 : 0, dstCs},
                         in.data, in.linesize, out.data, out.linesize);
}

int getImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height, int) {
    auto* self = static_cast<Producer*>(mlt_frame_pop_service(frame));
    mlt_properties fp = MLT_FRAME_PROPERTIES(frame);
    const double t = mlt_properties_get_double(fp, "zv_video.time");
    // the size the consumer's scaler would make of it: made here, in one pass from the decoder's
    // planes, so that MLT's own scaler (a new context per picture) has nothing left to do
    int askedW = *width, askedH = *height;
    // MLT's rescale filter asks for the source's own size and says what it was asked in
    // "rescale_width/height"; with no way of scaling set on the frame it scales nothing, so the
    // size its caller wants (a full-frame clip at the preview's size) is made here
    const int rescaleW = mlt_properties_get_int(fp, "rescale_width"),
              rescaleH = mlt_properties_get_int(fp, "rescale_height");
    if (!mlt_properties_get(fp, "rescale.interp") && rescaleW > 0 && rescaleH > 0)
        askedW = rescaleW, askedH = rescaleH;
    ff::FramePtr f =
        t_ahead ? decodeAhead(*self, t) : frameAt(*self, t, mlt_properties_get_int(fp, "zv_video.still") != 0);
    const AVPixelFormat want = *format == mlt_image_yuv420p || *format == mlt_image_yuv422 ||
                                       *format == mlt_image_rgb || *format == mlt_image_rgba
                                   ? avFormatOf(*format)
                                   : AV_PIX_FMT_RGBA;
    const mlt_image_format wantMlt = *format == mlt_image_yuv420p  ? mlt_image_yuv420p
                                     : *format == mlt_image_yuv422 ? mlt_image_yuv422
                                     : *format == mlt_image_rgb    ? mlt_image_rgb
                                                                   : mlt_image_rgba;
    int size = 0;
    Picture out;
    uint8_t* buf = nullptr;
    uint8_t* alpha = nullptr;
    if (!f) {
        // nothing decodable here (a damaged file): black, as an offline clip draws
        int w = std::max(2, self->decoder.info().width), h = std::max(2, self->decoder.info().height);
        buf = poolPicture(want, w, h, out, size);
        if (!buf)
            return 1;
        ptrdiff_t ls[4] = {out.linesize[0], out.linesize[1], out.linesize[2], out.linesize[3]};
        av_image_fill_black(out.data, ls, want, AVCOL_RANGE_MPEG, w, h);
    } else {
        Picture src;
        for (int i = 0; i < 4; ++i)
            src.data[i] = f->data[i], src.linesize[i] = f->linesize[i];
        src.w = f->width, src.h = f->height, src.fmt = AVPixelFormat(f->format);
        const bool full = ff::isFullRange(f.get());
        const bool rgbIn =
            (av_pix_fmt_desc_get(src.fmt)->flags & AV_PIX_FMT_FLAG_RGB) != 0 || src.fmt == AV_PIX_FMT_PAL8;
        int srcCs = rgbIn ? -1 : ff::swsColorspace(f.get());
        // every picture leaves in the profile's colour space: the export tags its file with it,
        // and a BT.601 picture passed through under that tag shows other colours
        const int dstCs = self->outCs;
        mlt_properties_set_int(fp, "colorspace", self->mltCs);
        const int rot = self->decoder.info().rotation;
        Picture mid; // planar 4:2:0 to turn, or RGBA to take the alpha from
        uint8_t* midBuf = nullptr;
        int midSize = 0;
        if (rot != 0 || hasAlpha(src.fmt)) {
            const AVPixelFormat mf = rot != 0 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGBA;
            if (src.fmt == mf && !full) {
                mid = src;
            } else {
                midBuf = poolPicture(mf, src.w, src.h, mid, midSize);
                if (!midBuf || !convert(src, mid, srcCs, full, mf == AV_PIX_FMT_RGBA ? -1 : dstCs)) {
                    mlt_pool_release(midBuf);
                    return 1;
                }
                if (mf != AV_PIX_FMT_RGBA)
                    srcCs = dstCs;
            }
            if (rot != 0) {
                Picture turned;
                const bool quarter = rot == 90 || rot == 270;
                int tw = quarter ? mid.h : mid.w, th = quarter ? mid.w : mid.h;
                int tsize = 0;
                uint8_t* tbuf = poolPicture(AV_PIX_FMT_YUV420P, tw, th, turned, tsize);
                if (!tbuf) {
                    mlt_pool_release(midBuf);
                    return 1;
                }
                for (int p = 0; p < 3; ++p) {
                    const int pw = p ? (mid.w + 1) / 2 : mid.w, ph = p ? (mid.h + 1) / 2 : mid.h;
                    turnPlane(mid.data[p], mid.linesize[p], pw, ph, turned.data[p], turned.linesize[p], rot);
                }
                mlt_pool_release(midBuf);
                midBuf = tbuf, midSize = tsize, mid = turned;
            } else {
                // alpha of an RGBA picture into its own plane for YUV consumers
                if (want != AV_PIX_FMT_RGBA) {
                    alpha = static_cast<uint8_t*>(mlt_pool_alloc(mid.w * mid.h));
                    if (alpha)
                        for (int y = 0; y < mid.h; ++y)
                            for (int x = 0; x < mid.w; ++x)
                                alpha[size_t(y) * mid.w + x] = mid.data[0][size_t(y) * mid.linesize[0] + 4 * x + 3];
                }
            }
            src = mid;
        }
        const bool srcRgb = src.fmt == AV_PIX_FMT_RGBA && (midBuf || rgbIn);
        const bool srcFull = src.data[0] == f->data[0] ? full : false;
        int tw = src.w, th = src.h;
        if (!alpha && askedW > 0 && askedH > 0 && askedW <= 16384 && askedH <= 16384)
            tw = askedW, th = askedH;
        const bool sameSize = tw == src.w && th == src.h;
        if (midBuf && src.fmt == want && sameSize) {
            buf = midBuf, size = midSize, out = src;
            midBuf = nullptr;
        } else {
            buf = poolPicture(want, tw, th, out, size);
            if (!buf) {
                mlt_pool_release(midBuf);
                mlt_pool_release(alpha);
                return 1;
            }
            if (src.fmt == want && !srcFull && sameSize && (srcRgb || srcCs == dstCs)) {
                // the decoder's own layout: copy, nothing to convert
                av_image_copy(out.data, out.linesize, const_cast<const uint8_t**>(src.data), src.linesize, want, src.w,
                              src.h);
            } else if (!convert(src, out, srcRgb ? -1 : srcCs, srcFull, srcRgb ? self->outCs : dstCs)) {
                mlt_pool_release(buf);
                mlt_pool_release(midBuf);
                mlt_pool_release(alpha);
                return 1;
            }
            mlt_pool_release(midBuf);
        }
    }
    mlt_frame_set_image(frame, buf, size, mlt_pool_release);
    if (alpha)
        mlt_frame_set_alpha(frame, alpha, out.w * out.h, mlt_pool_release);
    *image = buf;
    *format = wantMlt;
    *width = out.w;
    *height = out.h;
    mlt_properties_set_int(fp, "width", out.w);
    mlt_properties_set_int(fp, "height", out.h);
    mlt_properties_set_int(fp, "format", wantMlt);
    return 0;
}

std::atomic<int64_t> g_soundReaders{0};

// The sound of a frame, from the avformat producer of the same file, opened when sound is first
// asked for: opening it reads the file's streams again (and decodes a picture to do so), which a
// paused preview, asking for pictures alone, never needs.
int getAudio(mlt_frame frame, void** buffer, mlt_audio_format* format, int* frequency, int* channels, int* samples) {
    auto* self = static_cast<Producer*>(mlt_frame_pop_audio(frame));
    mlt_properties fp = MLT_FRAME_PROPERTIES(frame);
    mlt_frame sound = nullptr;
    {
        std::lock_guard<std::mutex> lock(self->soundMutex);
        self->decoder.touch();
        if (!self->soundTried) {
            self->soundTried = true;
            // avformat is not safe on a file that has gone since we opened it (it reopens by name):
            // it reads the file the pictures come from through a descriptor of its own, or nothing
            const int fd = ::open(self->path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd >= 0 && !Decoder::sameFile(fd, self->decoder.fileKey()))
                ::close(fd);
            else if (fd >= 0) {
                self->soundFd = fd;
                const std::string name = "/proc/self/fd/" + std::to_string(fd);
                mlt_profile profile = mlt_service_profile(MLT_PRODUCER_SERVICE(self->producer));
                if (std::fabs(self->speed - 1.0) > 1e-9) {
                    char warped[64];
                    snprintf(warped, sizeof warped, "%.6f:", self->speed);
                    self->sound = mlt_factory_producer(profile, "timewarp", (warped + name).c_str());
                    keepPitchOfWarpedSound(self->sound, self->speed);
                } else {
                    self->sound = mlt_factory_producer(profile, "avformat", name.c_str());
                }
                self->decoder.holdFile();
            }
            if (self->sound) {
                ++g_soundReaders;
                mlt_properties_set_int(MLT_PRODUCER_PROPERTIES(self->sound), "video_index", -1);
                // owned by this producer and closed with it (for leak checks that see every service)
                mlt_properties_set_int(MLT_PRODUCER_PROPERTIES(self->sound), "_zv_owned", 1);
            }
        }
        if (self->sound) {
            mlt_producer_seek(self->sound, mlt_properties_get_position(fp, "zv_video.pos"));
            if (mlt_service_get_frame(MLT_PRODUCER_SERVICE(self->sound), &sound, 0) != 0)
                sound = nullptr;
        }
    }
    if (!sound) { // nothing left on the stack: MLT gives silence
        mlt_properties_set_int(fp, "test_audio", 1);
        return mlt_frame_get_audio(frame, buffer, format, frequency, channels, samples);
    }
    // the sound frame owns the samples: it lives as long as this frame
    mlt_properties_set_data(fp, "zv_video.sound", sound, 0, (mlt_destructor)mlt_frame_close, nullptr);
    const int err = mlt_frame_get_audio(sound, buffer, format, frequency, channels, samples);
    if (err || !*buffer)
        return err ? err : 1;
    mlt_frame_set_audio(frame, *buffer, *format, mlt_audio_format_size(*format, *samples, *channels), nullptr);
    return 0;
}

// What the frames take of the file: its size as shown, sample aspect, rate and scan.
void setStreamProperties(mlt_properties pp, const StreamInfo& info) {
    const bool quarter = info.rotation == 90 || info.rotation == 270;
    AVRational sar = info.sar;
    if (sar.num <= 0 || sar.den <= 0)
        sar = AVRational{1, 1};
    if (quarter)
        std::swap(sar.num, sar.den);
    const AVRational rate = info.rate;
    const bool interlaced = info.fieldOrder != AV_FIELD_PROGRESSIVE && info.fieldOrder != AV_FIELD_UNKNOWN;
    mlt_properties_set_int(pp, "meta.media.width", quarter ? info.height : info.width);
    mlt_properties_set_int(pp, "meta.media.height", quarter ? info.width : info.height);
    mlt_properties_set_int(pp, "meta.media.sample_aspect_num", sar.num);
    mlt_properties_set_int(pp, "meta.media.sample_aspect_den", sar.den);
    mlt_properties_set_double(pp, "aspect_ratio", av_q2d(sar));
    mlt_properties_set_int(pp, "meta.media.frame_rate_num", rate.num > 0 ? rate.num : 25);
    mlt_properties_set_int(pp, "meta.media.frame_rate_den", rate.num > 0 ? rate.den : 1);
    mlt_properties_set_int(pp, "meta.media.progressive", interlaced ? 0 : 1);
    mlt_properties_set_int(pp, "meta.media.top_field_first",
                           info.fieldOrder == AV_FIELD_TT || info.fieldOrder == AV_FIELD_TB ? 1 : 0);
}

int getFrame(mlt_producer producer, mlt_frame_ptr out, int) {
    auto* self = static_cast<Producer*>(producer->child);
    mlt_properties pp = MLT_PRODUCER_PROPERTIES(producer);
    const mlt_position pos = mlt_producer_position(producer);
    // a source made from the header alone learns the rest before its first frame (only sources
    // that are shown pay for it)
    if (!self->decoder.infoComplete() && self->decoder.completeInfo())
        setStreamProperties(pp, self->decoder.info());
    mlt_frame frame = mlt_frame_init(MLT_PRODUCER_SERVICE(producer));
    if (!frame)
        return 1;
    if (self->decoder.info().hasAudio && mlt_properties_get_int(pp, "audio_index") != -1) {
        mlt_properties_set_position(MLT_FRAME_PROPERTIES(frame), "zv_video.pos", pos);
        mlt_properties_set_int(MLT_FRAME_PROPERTIES(frame), "test_audio", 0);
        mlt_frame_push_audio(frame, self);
        mlt_frame_push_audio(frame, reinterpret_cast<void*>(getAudio));
    }
    mlt_properties fp = MLT_FRAME_PROPERTIES(frame);
    mlt_frame_set_position(frame, pos);
    if (mlt_properties_get_int(pp, "video_index") != -1) {
        const double fps = mlt_producer_get_fps(producer);
        mlt_properties_set_double(fp, "zv_video.time", fps > 0 ? double(pos) / fps * self->speed + self->phase : 0.0);
        mlt_properties_set_int(fp, "zv_video.still", mlt_properties_get_int(pp, "zv.still"));
        mlt_properties_set_int(fp, "test_image", 0);
        mlt_properties_set_int(fp, "progressive", mlt_properties_get_int(pp, "meta.media.progressive"));
        mlt_properties_set_int(fp, "top_field_first", mlt_properties_get_int(pp, "meta.media.top_field_first"));
        mlt_properties_set_double(fp, "aspect_ratio", mlt_properties_get_double(pp, "aspect_ratio"));
        mlt_properties_set_int(fp, "width", mlt_properties_get_int(pp, "meta.media.width"));
        mlt_properties_set_int(fp, "height", mlt_properties_get_int(pp, "meta.media.height"));
        mlt_properties_set_int(fp, "meta.media.width", mlt_properties_get_int(pp, "meta.media.width"));
        mlt_properties_set_int(fp, "meta.media.height", mlt_properties_get_int(pp, "meta.media.height"));
        mlt_frame_push_service(frame, self);
        mlt_frame_push_get_image(frame, getImage);
    }
    *out = frame;
    mlt_producer_prepare_next(producer);
    return 0;
}

// Lets go of the sound reader and its file (soundMutex held); the next sound asked for opens it again.
void closeSound(Producer& p) {
    if (p.sound)
        mlt_producer_close(p.sound);
    p.sound = nullptr;
    if (p.soundFd >= 0)
        ::close(p.soundFd);
    p.soundFd = -1;
    p.soundTried = false;
}

void closeProducer(mlt_producer producer) {
    auto* self = static_cast<Producer*>(producer->child);
    self->decoder.setOnRelease(nullptr);
    DecoderPool::instance().park(self->decoder);
    {
        std::lock_guard<std::mutex> lock(self->soundMutex);
        closeSound(*self);
    }
    delete self;
    producer->close = nullptr;
    mlt_producer_close(producer);
    free(producer);
}

void* initProducer(mlt_profile profile, mlt_service_type, const char*, const void* arg) {
    const char* path = static_cast<const char*>(arg);
    if (!path || !*path)
        return nullptr;
    auto* self = new Producer;
    self->path = path;
    // a file that is gone, unreadable or without pictures makes no producer
    if (!self->decoder.init(self->path)) {
        delete self;
        return nullptr;
    }
    mlt_producer producer = newOwnProducer(self, getFrame, closeProducer);
    if (!producer)
        return nullptr;
    self->producer = producer;
    // a source resting far from the playhead keeps neither its file nor its sound reader
    self->decoder.setOnRelease([self] {
        std::unique_lock<std::mutex> lock(self->soundMutex, std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        closeSound(*self);
        return true;
    });
    if (profile) {
        self->mltCs = profile->colorspace == 601 ? 601 : 709;
        self->outCs = swsFromMlt(self->mltCs);
    }
    mlt_properties pp = MLT_PRODUCER_PROPERTIES(producer);
    const double fps = profile ? mlt_profile_fps(profile) : 25.0;
    const int length = std::max(1, int(std::lround(self->decoder.info().duration * fps)));
    mlt_properties_set(pp, "resource", path);
    mlt_properties_set(pp, "mlt_service", "zv_video");
    mlt_properties_set_int(pp, "length", length);
    mlt_properties_set_int(pp, "out", length - 1);
    mlt_properties_set_int(pp, "seekable", 1);
    setStreamProperties(pp, self->decoder.info());
    return producer;
}

} // namespace

bool setVideoProducerSpeed(mlt_producer producer, double speed, double phase) {
    if (!producer || producer->get_frame != getFrame || !(speed > 0) || !std::isfinite(speed) || !std::isfinite(phase))
        return false;
    auto* self = static_cast<Producer*>(producer->child);
    self->speed = speed;
    self->phase = phase;
    mlt_profile profile = mlt_service_profile(MLT_PRODUCER_SERVICE(producer));
    const double fps = profile ? mlt_profile_fps(profile) : 25.0;
    const int length = std::max(1, int(std::lround(self->decoder.info().duration * fps / speed)));
    mlt_properties pp = MLT_PRODUCER_PROPERTIES(producer);
    mlt_properties_set_int(pp, "length", length);
    mlt_properties_set_int(pp, "out", length - 1);
    mlt_properties_set_double(pp, "zv.speed", speed);
    return true;
}

int64_t openDecoders() {
    return DecoderPool::instance().openCount();
}
int64_t picturesDecoded() {
    return g_picturesDecoded.load();
}
int64_t streamInfosRead() {
    return g_streamInfosRead.load();
}

StillPictureScope::StillPictureScope() {
    t_stillSince = nowMs();
}
StillPictureScope::~StillPictureScope() {
    t_stillSince = -1;
}

DecodeAheadScope::DecodeAheadScope() {
    t_ahead = true;
}
DecodeAheadScope::~DecodeAheadScope() {
    t_ahead = false;
}

void dropDecodedAhead(mlt_producer producer) {
    if (!producer || !producer->child)
        return;
    const char* service = mlt_properties_get(MLT_PRODUCER_PROPERTIES(producer), "mlt_service");
    if (!service || std::strcmp(service, "zv_video") != 0)
        return;
    auto* self = static_cast<Producer*>(producer->child);
    std::unique_ptr<Decoder> gone;
    {
        std::lock_guard<std::mutex> lock(self->aheadMutex);
        gone = std::move(self->ahead);
        self->hasAhead.store(false, std::memory_order_release);
    }
}
int64_t decoderThreadsInUse() {
    return DecoderPool::instance().threadCount();
}
void setDecoderIdleMs(int64_t ms) {
    DecoderPool::instance().setIdleMs(ms);
}
int64_t soundReadersOpened() {
    return g_soundReaders.load();
}


void registerVideoProducer(mlt_repository repo) {
    mlt_repository_register(repo, mlt_service_producer_type, "zv_video", (mlt_register_callback)initProducer);
}

} // namespace zv::engine
