#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace zvtest {

// Every write of this process past `bytes` fails while it lives, as on a full disk (EFBIG, "File
// too large", where a full disk gives ENOSPC); SIGXFSZ is ignored so the write returns its error.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t previous_ = nullptr;
};

} // namespace zvtest
