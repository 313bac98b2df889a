/*
 * Creates, resets, copies and serialises an audio clip's sound settings. The engine handle belongs
 * to one object: copies drop it and the JSON leaves it out.
 */
#include "data/VEAudio.h"

#include "data/EMBookmark.h"

std::shared_ptr<VEAudio> VEAudio::initWithPath(const QString& path) {
    // The path is used only to start file access; the returned object does not keep it.
    EMBookmark::defaultShareBookmark().BookmarkStartAccessingSecurityScopedResourceWithFilePath(path);
    return std::make_shared<VEAudio>();
}

void VEAudio::setDefaultValue() {
    audioSpeed_ = 1;
    audioFactor_ = 1;
    audioEffect_ = 0;
    audioNsLevel_ = 0;
    audioFadeIn_ = 0;
    audioFadeOut_ = 0;
}

std::shared_ptr<VEAudio> VEAudio::copy() const {
    // std::make_shared cannot reach the private copy constructor, hence the plain new.
    auto c = std::shared_ptr<VEAudio>(new VEAudio(*this));
    c->hAudio_ = nullptr;
    return c;
}

const zv::json::Mapper<VEAudio>& VEAudio::jsonMapper() {
    static const zv::json::Mapper<VEAudio> m = [] {
        zv::json::Mapper<VEAudio> m;
        m.number("audioSpeed", &VEAudio::audioSpeed_);
        m.number("audioFactor", &VEAudio::audioFactor_);
        m.number("audioFadeIn", &VEAudio::audioFadeIn_);
        m.number("audioFadeOut", &VEAudio::audioFadeOut_);
        m.number("audioEffect", &VEAudio::audioEffect_);
        m.number("audioNsLevel", &VEAudio::audioNsLevel_);
        return m;
    }();
    return m;
}
