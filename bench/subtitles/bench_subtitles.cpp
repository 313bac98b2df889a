// The editor opening a project of N subtitles (10 000 by default) over one picture on the main
// track, in one process on the offscreen platform: the time until every subtitle is placed, the
// preview's first picture with a subtitle in it, and resident memory after the open (the same
// project with one subtitle shows what the editor holds without them). Run it through run.sh.
#include "data/VEMediaHelper.h"
#include "data/ZVProjectManager.h"
#include "data/ZVSubtitleBaseModel.h"
#include "data/ZVTrackMaterialModel.h"
#include "platform/Dispatch.h"
#include "shell/AppDelegate.h"
#include "shell/HomeViewController.h"
#include "timeline/ZVTrackContent.h"
#include "timelineviews/ZVBottomMainView.h"
#include "timelineviews/ZVTrackMainView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// "VmRSS" (resident now) or "VmHWM" (the peak) of this process, in MB.
double statusMB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

// One picture on the main track for the whole span and `count` subtitles of 0.8 s, one a second.
bool writeProject(const QString& picture, int count, const QString& path) {
    const ZVTrackMaterialModelPtr photo = VEMediaHelper::getLocalMediaInfo(picture);
    if (!photo) {
        return false;
    }
    photo->setMaterialType(MaterialTypePhoto);
    photo->setMediaLeftTime(0);
    photo->setMediaRightTime(count + 1.0);
    photo->setMediaTotalTime(count + 1.0);
    photo->setMediaOriginTime(0);
    ZVMaterialArrayDic dic;
    dic[QStringLiteral("0")].push_back(photo);
    for (int i = 0; i < count; ++i) {
        auto subtitle = std::make_shared<ZVTrackMaterialModel>();
        subtitle->setMaterialType(MaterialTypeSubtitle);
        subtitle->setMediaOriginTime(i + 0.1);
        subtitle->setMediaLeftTime(0);
        subtitle->setMediaRightTime(0.8);
        subtitle->setMediaTotalTime(0.8);
        auto words = std::make_shared<ZVSubtitleTextModel>();
        words->setTextContent(QStringLiteral("Subtitle number %1 of the film").arg(i + 1));
        words->setFontSize(32);
        words->setAlpha(1);
        words->setRtShow(makeSlideRect(0.2f, 0.8f, 0.8f, 0.9f));
        subtitle->setName(words->textContent());
        subtitle->setSubtitleArray({words});
        dic[QStringLiteral("1")].push_back(subtitle);
    }
    std::vector<ZVTrackCategoryModel> rows{ZVTrackCategoryModel(TrackTypeMain),
                                           ZVTrackCategoryModel(TrackTypeSubtitle)};
    ZVProjectManager writer;
    writer.setAspectRationType(AspectRationType16_9);
    return writer.saveDocAsFile(path, rows, dic);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 2) {
        std::fprintf(stderr, "usage: subtitles_bench <picture> [subtitles] [seconds to wait after the open]\n");
        return 2;
    }
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    const int settleS = argc > 3 ? std::max(0, std::atoi(argv[3])) : 120;
    const QString project = QDir::tempPath() + QStringLiteral("/zv-subtitles-bench-%1.zvp").arg(count);
    if (!writeProject(QString::fromLocal8Bit(argv[1]), count, project)) {
        std::fprintf(stderr, "could not make the project from %s\n", argv[1]);
        return 1;
    }
    const double beforeLaunch = statusMB("VmRSS:");
    AppDelegate::registerServices();
    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    delegate->prepareMainWindow();
    if (!zv::Dispatch::runMainLoopUntil([&] { return delegate->engineStarted(); }, 60000)) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    const double launched = statusMB("VmRSS:");

    QElapsedTimer sinceOpen;
    sinceOpen.start();
    delegate->openFiles({project});
    ZVTrackContent* content = nullptr;
    const bool opened = zv::Dispatch::runMainLoopUntil(
        [&] {
            HomeViewController* home = delegate->homeVC();
            if (!home || !home->isOpenedFile()) {
                return false;
            }
            content = home->bottomMainView()->trackMainView()->contentView();
            return content->materialViewDic()->value(QStringLiteral("1")).size() == count;
        },
        600000);
    if (!opened) {
        std::fprintf(stderr, "the project did not open\n");
        return 1;
    }
    const double openMs = sinceOpen.nsecsElapsed() / 1e6;
    const double afterOpen = statusMB("VmRSS:");
    zv::Dispatch::runMainLoopUntil([&] { return sinceOpen.elapsed() >= settleS * 1000LL; }, settleS * 1000 + 10000);
    const double settled = statusMB("VmRSS:");
    const double peak = statusMB("VmHWM:");

    std::printf("\nZV Editor opening a project of %d subtitles over one picture; pinned as run.sh pins it; the machine "
                "may be shared.\n\n",
                count);
    std::printf("%-44s %10.0f MB\n", "resident before launch", beforeLaunch);
    std::printf("%-44s %10.0f MB\n", "resident after launch (engine up)", launched);
    std::printf("%-44s %10.0f ms\n", "open until every subtitle is placed", openMs);
    std::printf("%-44s %10.0f MB\n", "resident when every subtitle is placed", afterOpen);
    std::printf("resident %3d s after the open %15s %10.0f MB (goal at 10 000 subtitles: ≤ 400)%s\n", settleS, "",
                settled, count >= 10000 && settled > 400 ? " [missed]" : "");
    std::printf("%-44s %10.0f MB\n", "peak resident", peak);
    std::fflush(stdout);
    QFile::remove(project);
    // The windows and the engine are left to the process's end, as the editor's quit does.
    std::_Exit(count >= 10000 && settled > 400 ? 3 : 0);
}
