// The first producers a process makes: the preview's thread and the main thread can both be
// first to build one through MLT's loader, and neither may see the other's half-made tables.
#include "engine_init.h"

#include <gtest/gtest.h>
#include <mlt++/Mlt.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(FirstProducers, ManyThreadsMakingTheirFirstLoaderProducersAtOnceAllGetValidOnes) {
    ASSERT_TRUE(zv::engine::ensureInit()) << zv::engine::initError();
    // MLT's loader fills its tables on first use and files each for clean-up under a key made
    // from a count: two first uses at once file under one key and the second frees the first's
    // table while it is read. Started engines have them filled already.
    const int registered = mlt_properties_count(mlt_global_properties());
    constexpr int kThreads = 16;
    std::atomic<int> waiting{kThreads};
    std::atomic<int> valid{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Mlt::Profile profile;
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            for (int i = 0; i < 8; ++i) {
                char res[32];
                snprintf(res, sizeof res, "color:#%02x%02x00", t * 8, i * 16);
                Mlt::Producer p(profile, nullptr, res);
                if (p.is_valid() && p.get_length() > 0)
                    valid.fetch_add(1);
                // a name with no service in front goes through the loader's table of file names
                Mlt::Producer none(profile, nullptr, "no-such-file.zvnone");
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(valid.load(), kThreads * 8);
    EXPECT_EQ(mlt_properties_count(mlt_global_properties()), registered)
        << "the loader filled a table after the engine was started";
}

} // namespace
