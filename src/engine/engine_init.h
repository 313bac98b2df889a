#pragma once
// Lazy, once-only, thread-safe start of MLT for zvengine.
//
// zv::engine::ensureInit() is called at the top of every C function that needs MLT; the first
// call (on any thread) does, exactly once:
//   1. sets MLT_REPOSITORY_DENY=libmltqt:libmltglaxnimate:libmltjackrack unless the user set it
//      (those modules link Qt 5; the process has Qt 6);
//   2. keeps LC_NUMERIC at "C" (MLT parses "0.5" with the C library);
//   3. Mlt::Factory::init();
//   4. registers the engine's own MLT services (registerServices(), below);
//   5. checks that every service the engine needs is valid, and fails loudly (stderr, and
//      ensureInit() returns false forever after) if one is missing.
//
// ensureInit() is cheap after the first call (one atomic load).

#include <functional>
#include <string>

struct mlt_repository_s;
typedef struct mlt_repository_s* mlt_repository;
struct mlt_profile_s;
typedef struct mlt_profile_s* mlt_profile;

namespace zv::engine {

// True when MLT is up and every key service is present. Thread-safe; initialises once.
bool ensureInit();

// Why the initialisation failed ("" when it succeeded or has not run).
std::string initError();

// The repository MLT was started with (null before ensureInit() succeeded).
mlt_repository repository();

// Registration callbacks run, in order, during the initialisation with MLT's repository.
// The engine registers its own services (the compositor "zv_composite"), then calls
// zvRegisterEffectServices() of src/engine/effects/effects_register.h.
// A callback added after the initialisation is run at once.
using ServiceRegistrar = std::function<void(mlt_repository)>;
void addServiceRegistrar(ServiceRegistrar fn);

// Runs every registrar (called by ensureInit(); exposed for tests that start MLT themselves).
void registerServices(mlt_repository repo);

// A profile for engine-internal work (not tied to a vv): 320x240 at 25 fps, progressive.
// Services need a profile at creation; owners of a vv use their own.
mlt_profile scratchProfile();

// Whether an MLT service of that type and name can be created (probed once, cached).
bool hasFilter(const char* name);
bool hasTransition(const char* name);
bool hasProducer(const char* name);

} // namespace zv::engine
