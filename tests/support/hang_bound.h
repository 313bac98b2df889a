#pragma once

namespace zvtest {

// The bound of a wait for an event: only a hang reaches it. A machine under load (or a sanitizer
// build) takes seconds for what takes milliseconds on a quiet one, so a wait that must end is never
// bounded by how soon it ends on a quiet machine; how soon belongs to the benchmarks.
inline constexpr int kHangMs = 60000;

} // namespace zvtest
