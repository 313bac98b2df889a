#pragma once

#include "platform/Json.h"

#include <set>
#include <string>
#include <vector>

class ZVTrackContent;

// The timeline checks itself: clip records, the cells that show them, the main-track list and the
// engine's own description of the project must tell the same story after every operation.
namespace ZVTrackConsistency {

// Everything that disagrees, one line each; empty when all agree. Engine objects named in
// `foreign` (made by others before the timeline) are not the timeline's. Without `withEngine`
// only the timeline's own records, cells and lists are compared (cheap at any size).
std::vector<std::string> problems(ZVTrackContent& content, const std::set<std::string>& foreign = {},
                                  bool withEngine = true);

// The engine handles of the current project's scenes, captions and audio media ("0x…").
std::set<std::string> engineHandles();
// The entry of the engine's description list `list` ("scenes", "audioMedias", …) for a handle.
const zv::json::Json* findHandle(const zv::json::Json& description, const char* list, const void* handle);

// How the timeline runs the check after its operations: off; logging the first violation (and
// the operation that caused it) once; or stopping the program at the first violation. Debug
// builds and runs with ZV_TIMELINE_CHECK=1 (tests, the journey) fail; release builds log.
enum class Mode { Off, LogFirst, Fail };
Mode mode();
void setMode(Mode mode);

// Runs the check as the mode says, naming `operation` in what it reports.
void afterOperation(ZVTrackContent& content, const char* operation);

} // namespace ZVTrackConsistency
