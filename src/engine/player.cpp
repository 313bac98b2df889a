#include "player.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace zv::engine {

namespace {

using Clock = std::chrono::steady_clock;

// SDL's audio subsystem is initialised per playback (it reads its driver then) and shared by
// counting; its calls come from the preview workers' threads.
std::mutex& sdlMutex() {
    static auto* m = new std::mutex;
    return *m;
}

constexpr double kMostBehind = 0.1;                  // seconds of sound the device may lag before sound is left out
constexpr std::chrono::milliseconds kStartWait{150}; // for the second picture before the first shows

} // namespace

struct Player::State {
    Setup setup;
    std::mutex m;
    std::condition_variable cv; // room to render, a frame to render, a rendered frame, or the stop
    struct Item {
        mlt_frame frame = nullptr;
        int pos = 0;
        std::vector<int16_t> sound;
        bool taken = false; // a render worker has it
        bool ready = false; // its picture is rendered
    };
    std::deque<std::unique_ptr<Item>> queue; // in frame order
    bool stopping = false;
    bool fetchDone = false; // the last frame is fetched (or the graph gave none)
    SDL_AudioDeviceID device = 0;
    int deviceChannels = 0;
    // sound handed to the device, drained by its callback (a device fed by SDL's own queue runs
    // its thread on a 64-KB stack, which PulseAudio's client overruns in this process)
    std::mutex soundMutex;
    std::deque<int16_t> sound;
    std::thread fetch, show;
    std::vector<std::thread> workers;

    ~State() {
        for (auto& i : queue)
            mlt_frame_close(i->frame);
    }

    // Takes frames from the graph in order, with their sound (sound is read in order: sources
    // decode it as a stream), and leaves their pictures to the render workers.
    void fetchLoop() {
        const Setup& st = setup;
        for (int pos = st.firstFrame; pos <= st.lastFrame; ++pos) {
            {
                std::unique_lock<std::mutex> lk(m);
                cv.wait(lk, [&] { return stopping || int(queue.size()) < std::max(1, st.ahead); });
                if (stopping)
                    return;
            }
            mlt_frame frame = nullptr;
            if (mlt_service_get_frame(st.source, &frame, 0) != 0 || !frame)
                break;
            if (st.prepare)
                st.prepare(frame);
            auto item = std::make_unique<Item>();
            item->pos = int(mlt_frame_get_position(frame));
            mlt_audio_format afmt = mlt_audio_s16;
            int freq = st.sampleRate, channels = st.channels;
            int samples = mlt_audio_calculate_frame_samples(float(st.fps), freq, item->pos);
            int16_t* pcm = nullptr;
            if (device && mlt_frame_get_audio(frame, reinterpret_cast<void**>(&pcm), &afmt, &freq, &channels, &samples) == 0 &&
                pcm && afmt == mlt_audio_s16 && samples > 0 && channels > 0) {
                // as many channels as the device was opened with
                const int out = deviceChannels;
                item->sound.assign(size_t(samples) * out, 0);
                for (int i = 0; i < samples; ++i)
                    for (int c = 0; c < std::min(out, channels); ++c)
                        item->sound[size_t(i) * out + c] = pcm[size_t(i) * channels + c];
            }
            item->frame = frame;
            std::lock_guard<std::mutex> lk(m);
            if (stopping) {
                mlt_frame_close(frame);
                return;
            }
            queue.push_back(std::move(item));
            cv.notify_all();
        }
        std::lock_guard<std::mutex> lk(m);
        fetchDone = true;
        cv.notify_all();
    }

    // Renders pictures: the earliest frame no other worker has. Several workers keep up when one
    // of them loses its core for a while.
    void renderLoop() {
        const Setup& st = setup;
        std::unique_lock<std::mutex> lk(m);
        for (;;) {
            Item* item = nullptr;
            cv.wait(lk, [&] {
                if (stopping)
                    return true;
                for (auto& i : queue)
                    if (!i->taken) {
                        item = i.get();
                        return true;
                    }
                return false;
            });
            if (stopping)
                return;
            item->taken = true;
            lk.unlock();
            mlt_image_format fmt = mlt_image_yuv420p;
            int w = st.width, h = st.height;
            uint8_t* img = nullptr;
            mlt_frame_get_image(item->frame, &img, &fmt, &w, &h, 0);
            lk.lock();
            item->ready = true; // the showing thread pops only ready items: `item` is still queued
            cv.notify_all();
        }
    }

    void play(const std::vector<int16_t>& sound) {
        if (!device || sound.empty())
            return;
        const double perSecond = double(setup.sampleRate) * deviceChannels * sizeof(int16_t);
        // a device slower than the clock: leave this stretch out rather than fall behind
        std::lock_guard<std::mutex> lk(soundMutex);
        if (double(this->sound.size() * sizeof(int16_t)) > perSecond * kMostBehind)
            return;
        this->sound.insert(this->sound.end(), sound.begin(), sound.end());
    }

    static void SDLCALL fill(void* self, Uint8* stream, int len) {
        auto* st = static_cast<State*>(self);
        auto* out = reinterpret_cast<int16_t*>(stream);
        const size_t want = size_t(len) / sizeof(int16_t);
        std::lock_guard<std::mutex> lk(st->soundMutex);
        const size_t n = std::min(want, st->sound.size());
        std::copy_n(st->sound.begin(), n, out);
        st->sound.erase(st->sound.begin(), st->sound.begin() + ptrdiff_t(n));
        std::fill(out + n, out + want, int16_t(0)); // nothing yet: silence
    }

    void showLoop() {
        const Setup& st = setup;
        const auto frameDur = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / st.fps));
        Clock::time_point origin{}; // when firstFrame is due
        bool started = false;
        std::unique_lock<std::mutex> lk(m);
        for (;;) {
            bool waited = false;
            while (!stopping && (queue.empty() ? !fetchDone : !queue.front()->ready)) {
                cv.wait(lk);
                waited = true;
            }
            if (stopping || queue.empty())
                return;
            if (!started) {
                // the first two pictures render side by side: starting the clock on the first
                // alone would make the second late
                cv.wait_for(lk, kStartWait, [&] {
                    return stopping || (queue.size() >= 2 && queue[1]->ready) || (fetchDone && queue.size() < 2);
                });
                if (stopping)
                    return;
            }
            std::unique_ptr<Item> item = std::move(queue.front());
            queue.pop_front();
            cv.notify_all(); // room to render
            const auto now = Clock::now();
            if (!started) {
                origin = now - frameDur * (item->pos - st.firstFrame);
                started = true;
            }
            auto due = origin + frameDur * (item->pos - st.firstFrame);
            if (waited && now > due + frameDur / 2) {
                // the render fell behind: the clock waits for it instead of skipping a run of pictures
                origin += now - due;
                due = now;
            }
            // past its time with the next picture ready and due too: skipped (its sound still plays)
            if (now > due + frameDur && !queue.empty() && queue.front()->ready &&
                origin + frameDur * (queue.front()->pos - st.firstFrame) <= now) {
                lk.unlock();
                play(item->sound);
                mlt_frame_close(item->frame);
                lk.lock();
                continue;
            }
            if (cv.wait_until(lk, due, [&] { return stopping; })) {
                mlt_frame_close(item->frame);
                return;
            }
            lk.unlock();
            play(item->sound);
            if (st.show)
                st.show(item->frame);
            mlt_frame_close(item->frame);
            lk.lock();
        }
    }

    void openDevice() {
        std::lock_guard<std::mutex> lk(sdlMutex());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            fprintf(stderr, "zvengine: no sound device (%s); playing silently\n", SDL_GetError());
            return;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = setup.sampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = Uint8(std::clamp(setup.channels, 1, 8));
        want.samples = 1024;
        want.callback = &State::fill;
        want.userdata = this;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device) {
            fprintf(stderr, "zvengine: the sound device would not open (%s); playing silently\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        deviceChannels = want.channels;
        SDL_PauseAudioDevice(device, 0);
    }

    void closeDevice() {
        if (!device)
            return;
        std::lock_guard<std::mutex> lk(sdlMutex());
        SDL_CloseAudioDevice(device);
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

Player::Player(Setup setup) : s_(std::make_shared<State>()) {
    s_->setup = std::move(setup);
}

Player::~Player() {
    bool running;
    {
        std::lock_guard<std::mutex> lk(s_->m);
        running = !s_->stopping;
    }
    if (running)
        stop(std::chrono::hours(24));
}

void Player::start() {
    s_->openDevice();
    std::shared_ptr<State> s = s_;
    s->fetch = std::thread([s] { s->fetchLoop(); });
    for (int i = 0; i < std::max(1, s->setup.renderThreads); ++i)
        s->workers.emplace_back([s] { s->renderLoop(); });
    s->show = std::thread([s] { s->showLoop(); });
}

bool Player::stop(std::chrono::milliseconds limit) {
    std::shared_ptr<State> s = s_;
    {
        std::lock_guard<std::mutex> lk(s->m);
        if (s->stopping)
            return true;
        s->stopping = true;
        s->cv.notify_all();
    }
    // the fetching and render threads may be inside the graph; a helper joins them so the wait
    // can be bounded
    struct Done {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    std::thread helper([s, done] {
        if (s->fetch.joinable())
            s->fetch.join();
        for (std::thread& t : s->workers)
            t.join();
        if (s->show.joinable())
            s->show.join();
        s->closeDevice();
        std::lock_guard<std::mutex> lk(done->m);
        done->done = true;
        done->cv.notify_all();
    });
    bool stopped;
    {
        std::unique_lock<std::mutex> lk(done->m);
        stopped = done->cv.wait_for(lk, limit, [&] { return done->done; });
    }
    if (stopped)
        helper.join();
    else
        helper.detach();
    return stopped;
}

} // namespace zv::engine
