#pragma once
// Shared by the export suites: clip records as the timeline holds them, and the media they
// point at, made once per suite.
#include "data/ZVTrackMaterialModel.h"
#include "fixtures/media_fixtures.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <memory>

namespace zvtest {

inline ZVTrackMaterialModelPtr exportClip(quint64 kind, const std::string& path, double start, double in, double out) {
    auto m = std::make_shared<ZVTrackMaterialModel>();
    m->setMaterialType(kind);
    m->setFilePath(QString::fromStdString(path));
    m->setMediaOriginTime(start);
    m->setMediaLeftTime(in);
    m->setMediaRightTime(out);
    m->setMedia(std::make_shared<VEMedia>());
    m->setAudio(std::make_shared<VEAudio>());
    m->media()->setShowRect(makeSlideRect(0, 0, 1, 1)); // as the timeline placed it
    return m;
}

// A 12-s red clip of 64 × 36 at 10 fps with a 440-Hz tone, a blue picture and a 1-kHz tone.
struct ExportMedia {
    TempDir dir;
    std::string video = dir.file("source.mp4");
    std::string picture = dir.file("blue.png");
    std::string tone = dir.file("tone.wav");
    bool ok = false;
    ExportMedia() {
        VideoSpec spec;
        spec.seconds = 12;
        spec.width = 64;
        spec.height = 36;
        spec.fps = 10;
        spec.toneHz = 440;
        ok = makeColorVideo(video, spec) && makeColorImage(picture, "blue", 64, 36) && makeTone(tone, 1000, 12);
    }
    static const ExportMedia& shared() {
        static ExportMedia media;
        return media;
    }
};

} // namespace zvtest
