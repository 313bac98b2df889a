#include "data/ZVProjectManager.h"

#include "data/VEVirualVideo.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

ZVProjectManager& ZVProjectManager::sharedManager() {
    static ZVProjectManager* manager = [] {
        auto* m = new ZVProjectManager(); // lives until the process ends
        // A save still queued lands while the application's objects are all there.
        qAddPostRoutine([] { sharedManager().waitForSaves(); });
        return m;
    }();
    return *manager;
}

void ZVProjectManager::setAspectRationType(int type) {
    aspectRationType_ = type;
    // The ratios are the single-precision values widened to double, as stored projects expect.
    switch (type) {
    case AspectRationTypeFromFile:
        aspectRationString_ = QString();
        aspectRationValue_ = 1.0;
        break;
    case AspectRationType16_9:
        aspectRationString_ = QStringLiteral("16:9");
        aspectRationValue_ = double(16.0f / 9.0f);
        break;
    case AspectRationType9_16:
        aspectRationString_ = QStringLiteral("9:16");
        aspectRationValue_ = double(9.0f / 16.0f);
        break;
    case AspectRationType4_3:
        aspectRationString_ = QStringLiteral("4:3");
        aspectRationValue_ = double(4.0f / 3.0f);
        break;
    case AspectRationType3_4:
        aspectRationString_ = QStringLiteral("3:4");
        aspectRationValue_ = double(3.0f / 4.0f);
        break;
    case AspectRationType1_1:
        aspectRationString_ = QStringLiteral("1:1");
        aspectRationValue_ = 1.0;
        break;
    case AspectRationType6_7:
        aspectRationString_ = QStringLiteral("6:7");
        aspectRationValue_ = double(6.0f / 7.0f);
        break;
    default:
        break;
    }
}

QString ZVProjectManager::projectFile() const {
    std::lock_guard lock(fileMutex_);
    return projectFile_;
}

void ZVProjectManager::setProjectFile(const QString& path) {
    std::lock_guard lock(fileMutex_);
    projectFile_ = path;
    ++fileGeneration_;
}

namespace {

// The reader's problem in the interface language: its English sentence is matched against the
// sentences it writes, keeping the key or place it names. An unknown sentence is shown as it is.
QString localizedOpenProblem(const std::string& problem) {
    struct Pattern {
        const char* sentence;
        const char* key;
    };
    static const Pattern patterns[] = {
        {"^(.+) is not a text$", "ProjectProblemNotText"},
        {"^(.+) is not 0 or 1$", "ProjectProblemNotFlag"},
        {"^(.+) is out of range$", "ProjectProblemOutOfRange"},
        {"^the key \"(.+)\" appears twice in one object$", "ProjectProblemKeyTwice"},
        {"^the key \"(.+)\" is missing$", "ProjectProblemKeyMissing"},
        {"^the (?:file|document) is not (?:JSON text|a JSON object|an object)$", "ProjectProblemNotProject"},
        {"^(?:the file|it) is larger than (\\d+) MB$", "ProjectProblemTooLarge"},
        {"^it cannot be read$", "ProjectProblemUnreadable"},
        {"^opening was cancelled$", "ProjectProblemCancelled"},
        {"^(.+) is not an object$", "ProjectProblemNotObject"},
        {"^(.+) is not a list$", "ProjectProblemNotList"},
        {"^(.+) is not a number$", "ProjectProblemNotNumber"},
        {"^(.+) is longer than (\\d+) bytes$", "ProjectProblemPathTooLong"},
        {"^(.+) is longer than (\\d+) characters$", "ProjectProblemTextTooLong"},
        {"^(.+) comes before the cut's start$", "ProjectProblemCutBackwards"},
        {"^the main track laid out end to end runs past (\\d+) hours (.*)$", "ProjectProblemMainTrackTooLong"},
        {"^(.+) is one row more than the (\\d+) rows of its kind a project may hold$", "ProjectProblemTooManyRows"},
    };
    const QString text = QString::fromStdString(problem);
    for (const Pattern& p : patterns) {
        const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(p.sentence)).match(text);
        if (m.hasMatch()) {
            QString localized = localizedString(QString::fromLatin1(p.key));
            for (int i = 1; i <= m.lastCapturedIndex(); ++i) {
                localized = localized.arg(m.captured(i));
            }
            return localized;
        }
    }
    return text;
}

} // namespace

bool ZVProjectManager::openFile(const QString& path, int rationType) {
    std::lock_guard openLock(openMutex_);
    lastOpenError_.clear();
    isCancelOpen_.store(false);
    std::optional<ZVProjectModel> root;
    std::string problem;
    QByteArray bytes;
    QString unread;
    // Regular files only, of a bounded size: a device would be read until memory runs out and a
    // FIFO would block the open for ever; a huge file would hold memory and the open for minutes.
    if (!zv::readRegularFile(path, ZVProjectModel::kMaxFileBytes, &bytes, &unread)) {
        problem = unread.toStdString();
    } else {
        root = ZVProjectModel::fromJsonText(bytes, &problem, [this] { return isCancelOpen_.load(); });
        // A file within the size limit may write back larger than the reader takes (the writer keeps
        // every field, a terse file only some): refused now, rather than opened into edits no save
        // can keep. The text is made as a save makes it, a small part of what the open costs.
        if (root) {
            problem = ZVProjectModel::writeRefusal(*root, root->toJsonText().size());
            if (!problem.empty()) {
                root.reset();
            }
        }
    }
    {
        std::lock_guard lock(fileMutex_);
        autosaveOwnedFile_.clear();
        // A file that did not read as a project must never be saved over: the project stays unnamed.
        projectFile_ = root ? path : QString();
        ++fileGeneration_;
    }
    projectModel_ = root ? std::move(*root) : ZVProjectModel{};
    // The rows and clips of the previous file must never show up as this file's (and be saved into it).
    categoryArray_.clear();
    materialArrayDic_.clear();
    if (!root) {
        isNewFile_.store(true);
        // The user is told which file and what in it, so the file can be mended by hand.
        lastOpenError_ = localizedString(QStringLiteral("ProjectOpenFailed")) + QStringLiteral("\n") +
                         QDir::toNativeSeparators(path) + QStringLiteral(": ") + localizedOpenProblem(problem);
    }

    int kind = rationType;
    if (kind == AspectRationTypeFromFile) {
        const qint64 stored = projectModel_.AspectRation;
        kind = (stored >= AspectRationType16_9 && stored <= AspectRationType6_7) ? int(stored) : AspectRationType16_9;
    }
    setAspectRationType(kind);

    for (ZVDocTimeLineModel& track : projectModel_.TimeLine) {
        track.LineType = ZVProjectModel::trackTypeForLineType(track.LineType);
    }
    return root.has_value();
}

bool ZVProjectManager::adoptOpenedFile(ZVProjectManager& read) {
    if (&read == this) {
        return !projectFile().isEmpty();
    }
    QString file = read.projectFile();
    if (file.isEmpty()) {
        return false;
    }
    std::lock_guard openLock(openMutex_);
    lastOpenError_.clear();
    isCancelOpen_.store(false);
    {
        std::lock_guard lock(fileMutex_);
        autosaveOwnedFile_.clear();
        projectFile_ = std::move(file);
        ++fileGeneration_;
    }
    projectModel_ = std::move(read.projectModel_);
    read.projectModel_ = ZVProjectModel{};
    {
        // only the reader's own fields: clearing its project data would clear the shared timeline
        std::lock_guard lock(read.fileMutex_);
        read.projectFile_.clear();
    }
    categoryArray_.clear();
    materialArrayDic_.clear();
    setAspectRationType(read.aspectRationType());
    return true;
}

void ZVProjectManager::clearProjectData() {
    {
        std::lock_guard lock(fileMutex_);
        projectFile_.clear();
        ++fileGeneration_;
        autosaveOwnedFile_.clear();
    }
    categoryArray_.clear();
    materialArrayDic_.clear();
    projectModel_.extras = nullptr; // the next project is not the file's
    ZVFileManager& files = ZVFileManager::sharedManager();
    files.removeFileWithType(QStringLiteral("zvp"), files.draftPath());
    VEVirualVideo& video = VEMediaManager::shareVirualVideo();
    rdVEClearScenes(video.hVirualVideo());
    rdVEClearCaptions(video.hVirualVideo());
    video.setDisplayRatio(0);
}
