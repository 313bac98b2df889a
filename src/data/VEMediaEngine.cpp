#include "data/EMBookmark.h"
#include "data/VEMedia.h"

// Kept apart from the record code so that users of the plain records do not pull in the engine.
std::shared_ptr<VEMedia> VEMedia::initWithPath(const QString& path) {
    auto media = std::make_shared<VEMedia>();
    // Without a stored bookmark the engine is asked to open the path anyway.
    EMBookmark::defaultShareBookmark().BookmarkStartAccessingSecurityScopedResourceWithFilePath(path);
    media->hMedia_ = path.isEmpty() ? nullptr : rdVESceneCreateMedia(path.toUtf8().constData());
    return media;
}
