#pragma once

#include <QString>

// The media file extensions the editor knows, in one place. Each list is written as the library
// writes it: ".ext" entries joined by ","; MediaExtensions is the same entries without dots,
// pictures first, then video, then audio. Callers keep their own matching rule (a substring test
// of the list's text in the library, whole entries where a stored path is classified).
namespace zv::media {
const QString& pictureExtensions();
const QString& audioExtensions();
const QString& videoExtensions();
const QString& mediaExtensions();
// Whether `extension` (without its dot, any case) is a whole entry of `list`.
bool isWholeEntryOf(const QString& list, const QString& extension);
} // namespace zv::media
