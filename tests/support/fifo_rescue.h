#pragma once

#include "support/hang_bound.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zvtest {

// Frees whoever blocks on a fifo: unless let go first, opens the fifo for writing after a hang bound
// (a reader stuck in its open or its read then gets the end of the file) and says so. A check that a
// fifo is refused without being read asks rescued() instead of timing the refusal.
class FifoRescue {
public:
    explicit FifoRescue(std::string path)
        : path_(std::move(path)), thread_([this] {
              std::unique_lock<std::mutex> lk(m_);
              if (cv_.wait_for(lk, std::chrono::milliseconds(kHangMs), [this] { return letGo_; }))
                  return;
              rescued_ = true;
              const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0)
                  ::close(fd);
          }) {}
    ~FifoRescue() { letGo(); }
    FifoRescue(const FifoRescue&) = delete;
    FifoRescue& operator=(const FifoRescue&) = delete;

    // Ends the watch; true when a reader had to be freed meanwhile.
    bool letGo() {
        {
            std::lock_guard<std::mutex> lk(m_);
            letGo_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return rescued_;
    }

private:
    std::string path_;
    std::mutex m_;
    std::condition_variable cv_;
    bool letGo_ = false;
    bool rescued_ = false;
    std::thread thread_; // last: started once the rest is made
};

} // namespace zvtest
