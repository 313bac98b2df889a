#include "engine_init.h"
#include "rdve_start.h"

#include "effects/effects_register.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include <framework/mlt.h>

#include "rdve_asan.h"

#if defined(ZV_ASAN)
#include <sanitizer/lsan_interface.h>
#define ZV_LSAN_PROCESS_LIFETIME() __lsan::ScopedDisabler zvLsanProcessLifetime
#else
#define ZV_LSAN_PROCESS_LIFETIME() (void)0
#endif

namespace zv::engine {

void registerEngineServices(mlt_repository repo); // compositor etc. (services.cpp)

namespace {

std::once_flag g_once;
std::atomic<bool> g_ok{false};
std::string g_error;
mlt_repository g_repo = nullptr;
mlt_profile g_scratch = nullptr;

std::mutex& registrarMutex() {
    static std::mutex m;
    return m;
}
std::vector<ServiceRegistrar>& registrars() {
    static std::vector<ServiceRegistrar> v;
    return v;
}
bool g_registered = false;

bool probeService(mlt_service_type type, const char* name) {
    if (!g_scratch)
        return false;
    switch (type) {
    case mlt_service_filter_type: {
        mlt_filter f = mlt_factory_filter(g_scratch, name, nullptr);
        if (f)
            mlt_filter_close(f);
        return f != nullptr;
    }
    case mlt_service_transition_type: {
        mlt_transition t = mlt_factory_transition(g_scratch, name, nullptr);
        if (t)
            mlt_transition_close(t);
        return t != nullptr;
    }
    case mlt_service_producer_type: {
        // file producers refuse to start without a resource: ask the repository instead
        if (mlt_properties_exists(mlt_repository_producers(g_repo), name))
            return true;
        mlt_producer p = mlt_factory_producer(g_scratch, name, nullptr);
        if (p)
            mlt_producer_close(p);
        return p != nullptr;
    }
    case mlt_service_consumer_type: {
        if (mlt_properties_exists(mlt_repository_consumers(g_repo), name))
            return true;
        mlt_consumer c = mlt_factory_consumer(g_scratch, name, nullptr);
        if (c)
            mlt_consumer_close(c);
        return c != nullptr;
    }
    default: return false;
    }
}

std::mutex g_cacheMutex;
std::map<std::string, bool> g_cache;

bool cachedProbe(mlt_service_type type, const char* name) {
    if (!name || !ensureInit())
        return false;
    std::string key = std::to_string(int(type)) + ":" + name;
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = g_cache.find(key);
    if (it != g_cache.end())
        return it->second;
    bool ok = probeService(type, name);
    g_cache[key] = ok;
    return ok;
}

// MLT closes its repository at exit and unloads its modules while threads of ours may still be
// inside one (a preview's sound output), and the allocations they keep for the process's life
// lose their names before leak checking reads them. Modules stay mapped until the process ends:
// RTLD_NOLOAD only touches what MLT loaded itself, and RTLD_NODELETE keeps each one in memory.
void pinLoadedModules() {
    const char* dir = mlt_factory_directory();
    if (!dir)
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".so")
            continue;
        if (void* h = dlopen(entry.path().c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(h);
    }
}

// MLT's loader reads its table of file names and its list of normalisers on first use and files
// each for clean-up under a key made from a count, without a lock: two threads making their first
// producers at once (a preview's and the main thread's) file both under one key, and the second
// filing frees the first's table while it is being read. Made here, once, they are never made again.
void fillLoaderTables() {
    if (!g_scratch)
        return;
    // a service-prefixed name attaches the normalisers; a bare name goes through the file table
    for (const char* res : {"color:black", "zv-loader-warm-up.none"})
        if (mlt_producer p = mlt_factory_producer(g_scratch, "loader", res))
            mlt_producer_close(p);
}

void prepareEnvironment() {
    // Qt 5 modules must not load into a Qt 6 process.
    setenv("MLT_REPOSITORY_DENY", "libmltqt:libmltglaxnimate:libmltjackrack", 0);
    // MLT keeps only a few avformat readers open (4, or a multitrack's track count + 1) and
    // re-opens the least recently used: a sound track whose clips alternate between a few files,
    // beside the video sources' own sound readers, re-opened and re-probed a file at almost every
    // clip. Sound readers hold little; keep enough of them open.
    setenv("MLT_AVFORMAT_PRODUCER_CACHE", "32", 0);
}

void doInit() {
    // What MLT allocates here (its repository, every module's registration, the services probed
    // once) it keeps for the life of the process: leak checking leaves it out, and only it, so that
    // MLT objects of our own that are never closed still show.
    ZV_LSAN_PROCESS_LIFETIME();
    prepareEnvironment();
    // MLT reads numbers with the C library: a comma-decimal LC_NUMERIC turns "0.5" into 0.
    // The editor sets "C" after creating its application; the engine keeps it so.
    setlocale(LC_NUMERIC, "C");
    // Quiet MLT unless asked for.
    const char* lvl = getenv("ZV_MLT_LOG");
    mlt_log_set_level(lvl ? atoi(lvl) : MLT_LOG_ERROR);

    g_repo = mlt_factory_init(nullptr);
    if (!g_repo) {
        g_error = "mlt_factory_init failed (MLT modules not found)";
        fprintf(stderr, "zvengine: %s\n", g_error.c_str());
        return;
    }
    pinLoadedModules();
    g_scratch = mlt_profile_init(nullptr);
    if (g_scratch) {
        g_scratch->width = 320;
        g_scratch->height = 240;
        g_scratch->frame_rate_num = 25;
        g_scratch->frame_rate_den = 1;
        g_scratch->progressive = 1;
        g_scratch->sample_aspect_num = 1;
        g_scratch->sample_aspect_den = 1;
        g_scratch->display_aspect_num = 4;
        g_scratch->display_aspect_den = 3;
        g_scratch->colorspace = 709;
    }
    registerServices(g_repo);
    fillLoaderTables();

    // A wrong repository still lets mlt_factory_init succeed: check the services we need.
    struct Need {
        mlt_service_type type;
        const char* name;
    };
    const Need needs[] = {
        {mlt_service_producer_type, "avformat"},       {mlt_service_producer_type, "color"},
        {mlt_service_producer_type, "zv_video"},       {mlt_service_producer_type, "timewarp"},
        {mlt_service_transition_type, "luma"},         {mlt_service_transition_type, "zv_xfade"},
        {mlt_service_transition_type, "zv_composite"}, {mlt_service_transition_type, "zv_mix"},
        {mlt_service_filter_type, "volume"},           {mlt_service_filter_type, "crop"},
        {mlt_service_consumer_type, "avformat"},
    };
    std::string missing;
    for (const Need& n : needs) {
        if (!probeService(n.type, n.name))
            missing += std::string(missing.empty() ? "" : ", ") + n.name;
    }
    if (!missing.empty()) {
        g_error = "MLT services missing: " + missing;
        fprintf(stderr, "zvengine: %s\n", g_error.c_str());
        return;
    }
    g_ok.store(true, std::memory_order_release);
}

} // namespace

bool ensureInit() {
    if (g_ok.load(std::memory_order_acquire))
        return true;
    std::call_once(g_once, doInit);
    return g_ok.load(std::memory_order_acquire);
}

std::string initError() {
    ensureInit();
    return g_error;
}

mlt_repository repository() { return ensureInit() ? g_repo : nullptr; }

void addServiceRegistrar(ServiceRegistrar fn) {
    if (!fn)
        return;
    std::lock_guard<std::mutex> lock(registrarMutex());
    registrars().push_back(fn);
    if (g_registered && g_repo)
        fn(g_repo);
}

void registerServices(mlt_repository repo) {
    if (!repo)
        return;
    std::lock_guard<std::mutex> lock(registrarMutex());
    if (g_registered)
        return;
    registerEngineServices(repo);
    zvRegisterEffectServices(repo);
    for (auto& fn : registrars())
        fn(repo);
    g_registered = true;
}

mlt_profile scratchProfile() { return ensureInit() ? g_scratch : nullptr; }

bool hasFilter(const char* name) { return cachedProbe(mlt_service_filter_type, name); }
bool hasTransition(const char* name) { return cachedProbe(mlt_service_transition_type, name); }
bool hasProducer(const char* name) { return cachedProbe(mlt_service_producer_type, name); }

} // namespace zv::engine

extern "C" void zvEnginePrepareStart(void) {
    zv::engine::prepareEnvironment();
}

extern "C" int32_t zvEngineStart(void) {
    return zv::engine::ensureInit() ? 1 : -1;
}
