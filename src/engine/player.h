#pragma once
// Plays a graph in real time (player.cpp). One thread takes frames from the graph in order with
// their sound, render threads render their pictures up to a few frames before they are due, and
// a showing thread hands each picture over when it is due on the steady clock and gives its sound
// to the audio device at the same moment.
//
// Pictures keep the steady clock, not the sound device's: a device that takes its sound slower
// than real time (SDL's dummy and disk drivers on a busy machine) would otherwise slow the whole
// playback down. Such a device has sound left out instead once it is more than a few frames
// behind, so sound and picture stay together.

#include <framework/mlt.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace zv::engine {

class Player {
public:
    struct Setup {
        mlt_service source = nullptr; // positioned at firstFrame and playing at speed 1
        double fps = 30;
        int firstFrame = 0, lastFrame = 0;
        int width = 0, height = 0; // the picture size asked of the graph
        int ahead = 10;            // frames rendered before they are due, at most
        int renderThreads = 2;     // pictures rendered side by side
        int sampleRate = 48000, channels = 2;
        std::function<void(mlt_frame)> prepare; // on the fetching thread, before a frame renders
        std::function<void(mlt_frame)> show;    // on the showing thread, when a picture is due
    };

    explicit Player(Setup setup);
    ~Player(); // stops (without a limit)
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Opens the sound device (playing silently without one) and starts the threads.
    void start();
    // Stops the threads and closes the device, waiting at most `limit`. False when a thread is
    // still inside the graph by then: the player must be left alive with its graph.
    bool stop(std::chrono::milliseconds limit);

private:
    struct State;
    std::shared_ptr<State> s_;
};

} // namespace zv::engine
