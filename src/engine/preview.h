#pragma once
// The preview of a virtual video (preview.cpp): one Player (player.h) per vv while it plays,
// a worker thread that owns the graph, and still frames rendered directly while paused.

namespace zv::engine {

// Stops the preview of the vv with handle vvh (its consumer, its worker, its finish callback) and
// forgets it. Called by rdVEVirtualVideoDestory before the model goes; harmless when the vv never
// had a preview. Must not be called with the model mutex held: the worker may be waiting for it.
void previewRelease(const void* vvh);

} // namespace zv::engine
