#pragma once
// Registration of the effect services with MLT's repository.
//
// zv::engine::ensureInit() calls zvRegisterEffectServices() once, after Mlt::Factory::init()
// and after the engine's own services (the compositor "zv_composite") are registered, on
// whatever thread first used the engine. Register filters / transitions with
// mlt_repository_register(repo, mlt_service_filter_type, "zv_…", init_fn).
// Service names of the engine start with "zv_".

struct mlt_repository_s;
typedef struct mlt_repository_s* mlt_repository;

#ifdef __cplusplus
extern "C" {
#endif

void zvRegisterEffectServices(mlt_repository repo);

#ifdef __cplusplus
}
#endif
