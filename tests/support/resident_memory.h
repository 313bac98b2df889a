// The process's resident memory, read from /proc/self/statm (0 where it cannot be read).
#pragma once

#include <cstdio>

#include <unistd.h>

namespace zvtest {

inline double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace zvtest
