// Archiving a project: the zip's layout and names, reopening the archive, cancel, the user's folder
// beside the zip, missing media and failures.
#include "project_test_support.h"

#include "data/UnpackUtil.h"
#include "data/VEVirualVideo.h"
#include "data/ZVTrackMaterialEngine.h"
#include "fixtures/media_fixtures.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "support/engine_describe.h"

#include <zip.h>

#include <set>

using namespace projtest;
using zv::json::Json;

// Runs ZVProjectManager's archive job on small generated media, then checks the zip, the folder
// around it and the manager's changed flag. Most tests build a Timeline and pass it to archive(),
// which returns the result together with the progress values seen on the way; zipEntries(),
// listing() and readAll() then inspect the disk. The media come from media(), which makes them on
// first use and shares them between tests, while the zips go to folders named per case below
// rootPath(). played() turns a clip into engine text, so a reopened project can be compared with
// the archived one.
static auto* const kTree = ::testing::AddGlobalTestEnvironment(new PrivateTree);

namespace {

QString folder(const QString& name) {
    const QString dir = rootPath() + QLatin1Char('/') + name;
    // mkpath also succeeds when the folder already exists, so the same name may be asked for
    // twice, as the missing-media test does with "media".
    QDir().mkpath(dir);
    return dir;
}

// The suite's media, made once: a video with sound, a picture and a picture without an extension.
struct Media {
    // The cover belongs to the video clip. Its bytes are compared with the archived cover, whose
    // name ends in .png although this file's name ends in .jpeg.
    QString video, picture, bare, cover;
};
const Media& media() {
    // The static runs this lambda once, at the first call, so a failed expectation in it is
    // reported by whichever test comes first. EXPECT is needed here because the ASSERT macros do
    // not compile in a function that returns a value.
    static const Media m = [] {
        Media out;
        const QString dir = folder(QStringLiteral("media"));
        out.video = dir + QStringLiteral("/My.Trip.mp4");
        zvtest::VideoSpec spec;
        spec.width = 160;
        spec.height = 90;
        spec.fps = 10;
        spec.seconds = 3;
        spec.toneHz = 440;
        EXPECT_TRUE(zvtest::makeColorVideo(out.video.toStdString(), spec));
        out.picture = dir + QStringLiteral("/pic.png");
        EXPECT_TRUE(zvtest::makeColorImage(out.picture.toStdString(), "yellow", 64, 48));
        out.bare = dir + QStringLiteral("/still");
        // The still has the picture's bytes but another path. The zip test expects both as
        // separate entries, because copy names follow the path and not the content.
        QFile::copy(out.picture, out.bare);
        out.cover = dir + QStringLiteral("/cover.jpeg");
        EXPECT_TRUE(zvtest::makeColorImage(out.cover.toStdString(), "blue", 32, 18));
        return out;
    }();
    return m;
}

// A timeline of main, picture-in-picture and text rows: the picture twice, the video as a
// picture-in-picture clip and the extension-less still after the picture on the main track.
struct Timeline {
    // The qualification is needed: inside its own initialiser a plain rows would mean this member
    // and not the helper function. The keys of cells are row indexes as text, so "0" is the main
    // track and "1" the picture-in-picture track; the text row "2" stays empty unless a test fills
    // it.
    std::vector<ZVTrackCategoryModel> rows = projtest::rows({TrackTypeMain, TrackTypePIP, TrackTypeText});
    ZVMaterialArrayDic cells;
    Timeline() {
        cells[QStringLiteral("0")] = {clip(media().picture, MaterialTypePhoto, 0, 0, 2),
                                      clip(media().picture, MaterialTypePhoto, 2, 0, 1),
                                      clip(media().bare, MaterialTypePhoto, 3, 0, 1)};
        auto fade = std::make_shared<ZVTrackMaterialModel>();
        fade->setMaterialType(MaterialTypeTransition);
        // The zip test expects no entry for this file but does look for fade.png in the project
        // file, so a transition must survive archiving without being copied as media.
        fade->setFilePath(net() + QStringLiteral("/transition/fade/fade.png"));
        fade->setMediaRightTime(0.5);
        cells[QStringLiteral("0")].front()->setTransitionModel(fade);
        auto video = clip(media().video, MaterialTypePIPVideo, 0.5, 0.5, 2.5);
        video->setCover(media().cover);
        cells[QStringLiteral("1")] = {video};
    }
};

// Returns the entry names sorted, so they can be compared with a sorted expectation whatever their
// order in the zip. A zip that cannot be opened gives an empty list, which then fails the caller's
// comparison.
QStringList zipEntries(const QString& zipPath) {
    QStringList names;
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error);
    if (!z) {
        return names;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        names << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    }
    // Closes the handle without writing anything back, which is all a read-only look needs.
    zip_discard(z);
    names.sort();
    return names;
}

// Everything directly and further below a folder, files and folders, relative to it.
QStringList listing(const QString& dir) {
    QStringList out;
    // Hidden entries are included so that a leftover whose name starts with a dot shows up too.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        out << QDir(dir).relativeFilePath(it.next());
    }
    out.sort();
    return out;
}

struct Archived {
    ZVArchiveResult result;
    std::vector<double> progress;
};

// Sets the changed flag before the run, so a test can tell a run that cleared it from one that
// left it alone. Each progress value is recorded before onProgress sees it, so the value at which
// a test cancels is in the list as well.
Archived archive(ZVProjectManager& pm, const QString& zipPath, const Timeline& t,
                 const std::function<void(double)>& onProgress = {}) {
    Archived a;
    pm.setArchiveZipFile(zipPath);
    pm.setIsProjectChanged(true);
    a.result = pm.archiveDocToZipFile(QString(), t.rows, t.cells, [&](double f) {
        a.progress.push_back(f);
        if (onProgress) {
            onProgress(f);
        }
    });
    return a;
}

// What the engine plays for one clip, as text, with handles left out so that two translations
// compare, and the clip's file named `shownAs`.
std::string played(const ZVTrackMaterialModelPtr& clip, const QString& shownAs) {
    VEVirualVideo video;
    rdVESetFrameSize(video.hVirualVideo(), 320, 180);
    video.setVideoFrameSize(QSizeF(320, 180));
    ZVTrackMaterialEngine engine(&video);
    engine.addMaterialToVirualVideo(clip);
    // The description has to be taken between adding and removing the material, while the clip is
    // still part of the virtual video.
    Json d = zvtest::describeVirtualVideo(video.hVirualVideo());
    engine.removeMaterialOfVirualVideo();
    zvtest::stripHandles(d);
    std::string text = d.dump();
    const std::string from = clip->filePath().toStdString();
    const std::string to = shownAs.toStdString();
    // The search goes on behind the inserted text, so a new path that contains the old one is not
    // replaced again without end: with "/a/x" shown as "/b/a/x", the next search starts after the
    // whole "/b/a/x". Equal paths skip the loop.
    for (size_t at = text.find(from); from != to && at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace

TEST(ProjectArchive, CopyNamesKeepTheFirstAndLastNamePartsAndTheStableDigest) {
    // The middle part is dropped: "My.Trip.mp4" becomes "My_", the digest of the full path and
    // ".mp4". A name without a dot is both first and last part, hence "still_", the digest and
    // ".still".
    const QString d = zv::stablePathDigest(QStringLiteral("/m/My.Trip.mp4"));
    EXPECT_EQ(ZVProjectManager::archiveCopyName(QStringLiteral("/m/My.Trip.mp4")), QStringLiteral("My_") + d + ".mp4");
    EXPECT_EQ(ZVProjectManager::archiveCoverName(QStringLiteral("/m/My.Trip.mp4")), QStringLiteral("My_") + d + ".png");
    const QString e = zv::stablePathDigest(QStringLiteral("/m/still"));
    EXPECT_EQ(ZVProjectManager::archiveCopyName(QStringLiteral("/m/still")), QStringLiteral("still_") + e + ".still");
    // Equal names in different folders get different copies.
    EXPECT_NE(ZVProjectManager::archiveCopyName(QStringLiteral("/a/x.png")),
              ZVProjectManager::archiveCopyName(QStringLiteral("/b/x.png")));
}

TEST(ProjectArchive, TheZipHoldsTheProjectFileAndOneCopyPerFileUnderItsName) {
    const Timeline t;
    // Pairs a zip file name with the name expected for the folder and project file inside. Only
    // the last suffix goes: "My.Trip.zip" gives "My.Trip", and "Plain" stays as it is.
    struct Case {
        const char* zip;
        const char* name;
    };
    for (const Case c : {Case{"Trip.zip", "Trip"}, Case{"My.Trip.zip", "My.Trip"}, Case{"Plain", "Plain"}}) {
        SCOPED_TRACE(c.zip);
        ZVProjectManager pm;
        const QString dir = folder(QStringLiteral("layout-") + QLatin1String(c.name));
        const QString zipPath = dir + QLatin1Char('/') + QLatin1String(c.zip);
        const Archived a = archive(pm, zipPath, t);
        ASSERT_EQ(a.result.status, ZVArchiveResult::Archived) << a.result.error.toStdString();
        EXPECT_TRUE(a.result.missingFiles.isEmpty());
        EXPECT_FALSE(pm.isProjectChanged());
        const QString n = QLatin1String(c.name);
        const QString picture = ZVProjectManager::archiveCopyName(media().picture);
        const QString still = ZVProjectManager::archiveCopyName(media().bare);
        const QString video = ZVProjectManager::archiveCopyName(media().video);
        const QString cover = ZVProjectManager::archiveCoverName(media().video);
        QStringList expected{n + "/" + n + ".zvp",     n + "/Material/",         n + "/Material/" + picture,
                             n + "/Material/" + still, n + "/Material/" + video, n + "/Material/" + cover};
        expected.removeDuplicates(); // a PNG's cover is its own copy
        expected.sort();
        EXPECT_EQ(zipEntries(zipPath).join('\n').toStdString(), expected.join('\n').toStdString());
        // This must come before the unpacking and saving below, which put more files into the same
        // folder.
        EXPECT_EQ(listing(dir).join(' ').toStdString(), c.zip) << "the work folder is gone";
        // Progress: the materials fill the first half, the zip the second.
        ASSERT_FALSE(a.progress.empty());
        EXPECT_TRUE(std::is_sorted(a.progress.begin(), a.progress.end()));
        // An exact comparison works because 0.5 has an exact binary value. The cancel test also
        // uses this half-way mark.
        EXPECT_NE(std::find(a.progress.begin(), a.progress.end(), 0.5), a.progress.end());
        EXPECT_DOUBLE_EQ(a.progress.back(), 1.0);

        // The project file inside names the copies relative to itself, and the timeline zoom.
        const QString unpacked = dir + QStringLiteral("/unpacked");
        ASSERT_TRUE(UnpackUtil::unzipFileAtPath(zipPath, unpacked));
        const QByteArray doc = readAll(unpacked + "/" + n + "/" + n + ".zvp");
        const auto json = zv::json::parse(doc.toStdString());
        ASSERT_TRUE(json);
        EXPECT_EQ((*json)["TimeZoom"], 360);
        // The sets merge repeated values: the four clips give three paths, because both picture
        // clips must point to the same copy.
        std::set<std::string> paths;
        std::set<std::string> covers;
        for (const auto& track : (*json)["TimeLine"]) {
            for (const auto& m : track["MaterialList"]) {
                paths.insert(m["FilePath"].get<std::string>());
                // A clip without the key adds an empty string instead of failing.
                covers.insert(m.value("MaterialCover", std::string()));
            }
        }
        EXPECT_TRUE(covers.count("?Material\\" + cover.toStdString())) << *covers.begin();
        EXPECT_EQ(readAll(unpacked + "/" + n + "/Material/" + cover), readAll(media().cover));
        EXPECT_EQ(paths,
                  (std::set<std::string>{"?Material\\" + picture.toStdString(), "?Material\\" + still.toStdString(),
                                         "?Material\\" + video.toStdString()}));
        EXPECT_EQ(readAll(unpacked + "/" + n + "/Material/" + video), readAll(media().video));

        // Apart from the paths and the zoom, the archived project is the project as a save writes it.
        ASSERT_TRUE(pm.saveDocToFile(dir + QStringLiteral("/saved.zvp"), t.rows, t.cells));
        auto saved = zv::json::parse(readAll(dir + QStringLiteral("/saved.zvp")).toStdString());
        ASSERT_TRUE(saved);
        Json archivedDoc = *json;
        for (Json* doc : {&*saved, &archivedDoc}) {
            doc->erase("TimeZoom");
            for (auto& track : (*doc)["TimeLine"]) {
                for (auto& m : track["MaterialList"]) {
                    m.erase("FilePath");
                    m.erase("MaterialPath");
                    m.erase("MaterialCover");
                }
            }
        }
        EXPECT_EQ(archivedDoc, *saved);
        // The equality above would also hold if both documents had lost the transition, so its
        // presence is checked separately.
        EXPECT_NE(archivedDoc.dump().find("fade.png"), std::string::npos) << "the transition is kept";
    }
}

TEST(ProjectArchive, AProjectOpenedFromItsArchivePlaysTheSameMedia) {
    const Timeline t;
    ZVProjectManager pm;
    const QString dir = folder(QStringLiteral("reopen"));
    ASSERT_EQ(archive(pm, dir + QStringLiteral("/Trip.zip"), t).result.status, ZVArchiveResult::Archived);
    // The archive moves to another place and is unpacked there; its media files are deleted here.
    const QString elsewhere = folder(QStringLiteral("elsewhere"));
    ASSERT_TRUE(UnpackUtil::unzipFileAtPath(dir + QStringLiteral("/Trip.zip"), elsewhere));

    // A second manager is used, so what it holds comes from the unpacked project file and not from
    // the archiving run.
    ZVProjectManager opened;
    ASSERT_TRUE(opened.openFile(elsewhere + QStringLiteral("/Trip/Trip.zvp"), AspectRationTypeFromFile));
    opened.initProjectData(nullptr);
    const QString material = elsewhere + QStringLiteral("/Trip/Material/");
    for (const QString& row : {QStringLiteral("0"), QStringLiteral("1")}) {
        const auto& before = t.cells.value(row);
        const auto& after = opened.materialArrayDic().value(row);
        // The sizes must match before the loop, which uses one index for both lists.
        ASSERT_EQ(after.size(), before.size()) << row.toStdString();
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(before[i]->filePath().toStdString());
            const QString copy = material + ZVProjectManager::archiveCopyName(before[i]->filePath());
            EXPECT_EQ(QDir::cleanPath(after[i]->filePath()), copy);
            EXPECT_EQ(readAll(copy), readAll(before[i]->filePath()));
            // The engine gets the same scenes and media settings; only the file's place differs.
            const std::string expected = played(before[i], copy);
            const std::string got = played(after[i], copy);
            // Two descriptions that both lack the file would still be equal, so the copy's path
            // must really appear.
            EXPECT_NE(got.find(copy.toStdString()), std::string::npos) << got;
            EXPECT_EQ(got, expected);
        }
    }
}

TEST(ProjectArchive, CancelLeavesNeitherZipNorWorkFolder) {
    const Timeline t;
    // Cancelled before the run got going, while copying, at the half-way point between copies and
    // zip, and inside the zip.
    for (const double at : {-1.0, 0.1, 0.5, 0.75}) {
        SCOPED_TRACE(at);
        ZVProjectManager pm;
        // For -1 the flag is already set when archive() is called; the other cases start with it
        // cleared and set it from the progress callback.
        pm.setIsCancelArchive(at < 0);
        const QString dir = folder(QStringLiteral("cancel-%1").arg(at));
        // A file that was there before the run shows that the clean-up removes only what the run
        // itself made.
        writeText(dir + QStringLiteral("/other.txt"), "kept");
        const QStringList before = listing(dir);
        const Archived a = archive(pm, dir + QStringLiteral("/Trip.zip"), t, [&pm, at](double f) {
            // Progress need not hit 0.1 or 0.75 exactly, so the first value at or above the mark
            // cancels.
            if (f >= at) {
                pm.setIsCancelArchive(true);
            }
        });
        EXPECT_EQ(a.result.status, ZVArchiveResult::Cancelled);
        // The list may be empty, since a run cancelled at the start need not report progress. A
        // final 1.0 would mean that it had finished.
        EXPECT_TRUE(a.progress.empty() || a.progress.back() < 1.0);
        EXPECT_EQ(listing(dir).join(' ').toStdString(), before.join(' ').toStdString());
        EXPECT_TRUE(pm.isProjectChanged()) << "nothing was saved";
    }
}

TEST(ProjectArchive, AFolderNamedLikeTheZipIsLeftAlone) {
    const Timeline t;
    ZVProjectManager pm;
    const QString dir = folder(QStringLiteral("users-folder"));
    // Inside the zip the project also lives in Trip with a Material folder below it, so a work
    // folder unpacked under that plain name would mix with these files.
    writeText(dir + QStringLiteral("/Trip/holiday.txt"), "the user's own file");
    writeText(dir + QStringLiteral("/Trip/Material/notes.txt"), "also the user's");
    const QStringList before = filesBelow(dir + QStringLiteral("/Trip"));
    ASSERT_EQ(archive(pm, dir + QStringLiteral("/Trip.zip"), t).result.status, ZVArchiveResult::Archived);
    EXPECT_EQ(filesBelow(dir + QStringLiteral("/Trip")), before);
    for (const QString& entry : zipEntries(dir + QStringLiteral("/Trip.zip"))) {
        EXPECT_FALSE(entry.contains(QStringLiteral("holiday")) || entry.contains(QStringLiteral("notes")))
            << entry.toStdString();
    }
}

TEST(ProjectArchive, MissingMediaIsReportedAndTheRestIsArchived) {
    const QString gone = folder(QStringLiteral("media")) + QStringLiteral("/gone.png");
    // The file exists while the clip is made and is removed before archiving, so the timeline
    // refers to a path that is no longer there.
    QFile::copy(media().picture, gone);
    Timeline t;
    t.cells[QStringLiteral("2")] = {clip(gone, MaterialTypePhoto, 0, 0, 1)};
    QFile::remove(gone);
    ZVProjectManager pm;
    const QString dir = folder(QStringLiteral("missing"));
    const Archived a = archive(pm, dir + QStringLiteral("/Trip.zip"), t);
    EXPECT_EQ(a.result.status, ZVArchiveResult::Archived);
    // The missing file is reported under its original full path, and the status is still Archived,
    // so callers have to look at this list as well as at the status.
    EXPECT_EQ(a.result.missingFiles, QStringList{gone});
    const QStringList entries = zipEntries(dir + QStringLiteral("/Trip.zip"));
    EXPECT_TRUE(entries.contains("Trip/Material/" + ZVProjectManager::archiveCopyName(media().video)));
    EXPECT_FALSE(entries.contains("Trip/Material/" + ZVProjectManager::archiveCopyName(gone)));
}

TEST(ProjectArchive, AZipThatCannotBeWrittenFailsAndKeepsTheUnsavedFlag) {
    const Timeline t;
    ZVProjectManager pm;
    const QString zipPath = rootPath() + QStringLiteral("/no-such-folder/Trip.zip");
    const Archived a = archive(pm, zipPath, t);
    EXPECT_EQ(a.result.status, ZVArchiveResult::Failed);
    EXPECT_FALSE(a.result.error.isEmpty());
    // archive() set the flag before the run, so finding it still set means that the failed run did
    // not clear it.
    EXPECT_TRUE(pm.isProjectChanged());
    // The parent folder of the zip is not created on the way to the failure.
    EXPECT_FALSE(QFileInfo::exists(rootPath() + QStringLiteral("/no-such-folder")));
}
