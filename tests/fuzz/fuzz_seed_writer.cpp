// Writes the fuzz target's seed corpus: the hand-written seeds plus projects that name media which
// really exist (made here), so that mutants reach probing and the reversed-copy encoder.
#include "fixtures/media_fixtures.h"
#include "project_fuzz_harness.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer <corpus folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    const QString media = projfuzz::fuzzRoot() + QStringLiteral("/media");
    QDir().mkpath(corpus);
    QDir().mkpath(media);
    zvtest::VideoSpec spec;
    spec.seconds = 0.4;
    spec.width = 64;
    spec.height = 48;
    const bool made = zvtest::makeColorVideo((media + QStringLiteral("/clip.mp4")).toStdString(), spec) &&
                      zvtest::makeColorImage((media + QStringLiteral("/pic.png")).toStdString(), "blue", 16, 16) &&
                      zvtest::makeTone((media + QStringLiteral("/tone.wav")).toStdString(), 440, 0.3);
    if (!made) {
        std::fprintf(stderr, "fuzz_seed_writer: could not make the media (is ffmpeg installed?)\n");
        return 1;
    }
    std::vector<QByteArray> seeds = projfuzz::seedCorpus();
    for (QByteArray& seed : projfuzz::realMediaSeeds(media)) {
        seeds.push_back(std::move(seed));
    }
    for (size_t i = 0; i < seeds.size(); ++i) {
        QFile f(corpus + QStringLiteral("/seed%1.zvp").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(seeds[i]) != seeds[i].size()) {
            return 1;
        }
    }
    std::printf("%zu seeds in %s\n", seeds.size(), argv[1]);
    return 0;
}
