// Opening a project file: the root record, rows and spare rows, clip kinds, paths, cancel, and the
// checks that keep a hostile file from writing outside the caches.
#include "project_test_support.h"
#include "support/hang_bound.h"

#include "data/UnpackUtil.h"
#include "data/VEMedia.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVTrackMaterialEngine.h"
#include "fixtures/media_fixtures.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <zip.h>

#include <map>

using namespace projtest;

// Small JSON projects are written below one test tree, run through ZVProjectManager, and the rows,
// clips and files that result are compared with expected values. The text is built from the inside
// out: material() makes a record, track() joins records, project() writes the file, and open()
// calls openFile and then initProjectData, which builds the clips. Clips are looked up by their
// row number written as a decimal string. The package tests pack small zip archives and serve them
// from a loopback server on its own thread. The tests share the tree, the file manager and the
// user defaults, so several of them undo what they set.
static auto* const kTree = ::testing::AddGlobalTestEnvironment(new PrivateTree);

namespace {

// Creates missing parent folders too, and calling it again for the same name does no harm, so
// callers write into the returned path straight away.
QString folder(const char* name) {
    const QString dir = rootPath() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(dir);
    return dir;
}

// A picture every test can name as local media.
QString picture() {
    // The static initialiser runs on the first call only, so the tests of one process share this
    // single file. Copy it, as the archive tests do; changing or removing it would affect tests
    // that run later.
    static const QString path = [] {
        const QString p = folder("media") + QStringLiteral("/pic.png");
        zvtest::makeColorImage(p.toStdString(), "yellow", 16, 16);
        return p;
    }();
    return path;
}

// A material record naming `path` with a display text.
std::string material(const QString& path, const char* name, const std::string& extra = {}) {
    // The path is converted in two steps: slashes become backslashes, then each backslash is
    // doubled for JSON. So /m/pic.png becomes \m\pic.png and is written as \\m\\pic.png, which a
    // JSON parser turns back into \m\pic.png. The name and extra are pasted in without escaping,
    // so extra must be valid JSON members that start with a comma.
    QString stored = path;
    stored.replace(QLatin1Char('/'), QLatin1Char('\\'));
    std::string text = R"({"FilePath": ")" +
                       stored.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).toStdString() +
                       R"(", "strDisplayText": ")" + name + R"(", "EndCutTime": 1000000)";
    return text + extra + "}";
}

// The line type is the file's own number, not the editor's row kind: a stored 6 opens as kind 1,
// for example. An empty list still writes "MaterialList": [], which makes a track without clips.
std::string track(int lineType, int lineIndex, const std::vector<std::string>& materials) {
    std::string list;
    for (const auto& m : materials) {
        list += (list.empty() ? "" : ",") + m;
    }
    return R"({"LineType": )" + std::to_string(lineType) + R"(, "LineIndex": )" + std::to_string(lineIndex) +
           R"(, "MaterialList": [)" + list + "]}";
}

// Writes no row counters, so the reader works out the spare rows itself. A file of the same name
// in the same folder is overwritten, which lets the loops reuse one name. The folder matters for
// "?" and relative paths, because they resolve beside the project file.
QString project(const char* name, const std::vector<std::string>& tracks, const char* dir = "projects") {
    std::string list;
    for (const auto& t : tracks) {
        list += (list.empty() ? "" : ",") + t;
    }
    const QString path = folder(dir) + QLatin1Char('/') + QLatin1String(name);
    writeText(path, QByteArray::fromStdString(R"({"AspectRation": 0, "TimeLine": [)" + list + "]}"));
    return path;
}

// The manager sits on the heap, so its address stays the same when an Opened is moved. A last of
// -1 means that no progress was reported, which differs from a reported 0.
struct Opened {
    std::unique_ptr<ZVProjectManager> pm = std::make_unique<ZVProjectManager>();
    int calls = 0;
    double last = -1;
};

// Uses EXPECT because a function that returns a value cannot use the ASSERT macros, so a refused
// file is recorded as a failure and the test carries on. The counters are updated before
// onProgress runs, and onProgress gets the manager so that a test can cancel in the middle of
// building.
Opened open(const QString& path, const std::function<void(ZVProjectManager&, double)>& onProgress = {}) {
    Opened o;
    EXPECT_TRUE(o.pm->openFile(path, AspectRationTypeFromFile));
    ZVProjectManager* pm = o.pm.get();
    o.pm->initProjectData([&o, pm, onProgress](double p) {
        ++o.calls;
        o.last = p;
        if (onProgress) {
            onProgress(*pm, p);
        }
    });
    return o;
}

// A row with no entry and a row with an empty list both give an empty result. A test that has to
// tell them apart must also ask materialArrayDic().contains().
QStringList names(const ZVProjectManager& pm, int row) {
    QStringList out;
    for (const auto& c : pm.materialArrayDic().value(QString::number(row))) {
        out << c->name();
    }
    return out;
}

} // namespace

TEST(ProjectOpen, RootRecordKindAndTrackNumbering) {
    const QString missing = rootPath() + QStringLiteral("/nowhere.zvp");
    ZVProjectManager pm;
    // Set to something other than the default, so the 16:9 seen after the failed open shows that
    // the ratio was reset and not merely left alone.
    pm.setAspectRationType(AspectRationType1_1);
    EXPECT_FALSE(pm.openFile(missing, AspectRationTypeFromFile));
    EXPECT_FALSE(pm.lastOpenError().isEmpty());
    EXPECT_TRUE(pm.projectFile().isEmpty()); // never saved over
    EXPECT_TRUE(pm.isNewFile());
    EXPECT_TRUE(pm.projectModel().TimeLine.empty());
    EXPECT_EQ(pm.aspectRationString(), QStringLiteral("16:9"));

    const QString path = folder("open") + QStringLiteral("/kind.zvp");
    // The stored numbers are translated on reading: line types 9, 0 and 4 become row kinds 2, 0
    // and 6, and ratio 5 reads back as 6:7.
    writeText(path, R"({"AspectRation": 5, "TimeLine": [{"LineType": 9}, {"LineType": 0}, {"LineType": 4}]})");
    ASSERT_TRUE(pm.openFile(path, AspectRationTypeFromFile));
    EXPECT_EQ(pm.projectFile(), path);
    EXPECT_EQ(pm.aspectRationString(), QStringLiteral("6:7"));
    ASSERT_EQ(pm.projectModel().TimeLine.size(), 3u);
    EXPECT_EQ(pm.projectModel().TimeLine[0].LineType, 2u);
    EXPECT_EQ(pm.projectModel().TimeLine[1].LineType, 0u);
    EXPECT_EQ(pm.projectModel().TimeLine[2].LineType, 6u);
    // The same file with an explicit ratio: the argument wins over the 5 stored in the file.
    ASSERT_TRUE(pm.openFile(path, AspectRationType4_3));
    EXPECT_EQ(pm.aspectRationString(), QStringLiteral("4:3"));

    // Broken files are errors, not empty projects.
    for (const QByteArray& bad : {QByteArray(), QByteArray("{\"TimeLine\": [{\"LineType\": 0,"), QByteArray("[1,2]"),
                                  QByteArray("\xff\xfe{}")}) {
        // The inputs are an empty file, JSON cut off in the middle, a list where the root record
        // belongs, and bytes that are not valid UTF-8.
        const QString file = folder("open") + QStringLiteral("/bad.zvp");
        writeText(file, bad);
        EXPECT_FALSE(pm.openFile(file, AspectRationTypeFromFile)) << bad.toStdString();
        // On the first pass the manager still holds kind.zvp from the opens above, so an empty
        // path here shows that a failed open lets go of the earlier file.
        EXPECT_TRUE(pm.projectFile().isEmpty());
        EXPECT_EQ(readAll(file), bad); // untouched
    }
}

TEST(ProjectOpen, AFileReadAsideIsTakenOverAsOpenedOnce) {
    const QString path = folder("adopt") + QStringLiteral("/kind.zvp");
    writeText(path, R"({"AspectRation": 3, "TimeLine": [{"LineType": 9}, {"LineType": 0}]})");
    ZVProjectManager pm;
    pm.setAspectRationType(AspectRationType16_9);
    ZVProjectManager empty;
    EXPECT_FALSE(pm.adoptOpenedFile(empty)); // nothing read: nothing changes
    EXPECT_TRUE(pm.projectFile().isEmpty());
    EXPECT_EQ(pm.aspectRationString(), QStringLiteral("16:9"));

    // Two managers read the same file because adopting empties the one it takes from. The second
    // keeps an untouched result to compare with after the file on disk has been overwritten.
    ZVProjectManager read, direct;
    ASSERT_TRUE(read.openFile(path, AspectRationTypeFromFile));
    ASSERT_TRUE(direct.openFile(path, AspectRationTypeFromFile));
    writeText(path, "not a project any more"); // taking over must not read the file again
    ASSERT_TRUE(pm.adoptOpenedFile(read));
    EXPECT_EQ(pm.projectFile(), path);
    EXPECT_EQ(pm.aspectRationString(), direct.aspectRationString());
    EXPECT_EQ(pm.projectModel().toJsonText(), direct.projectModel().toJsonText());
    EXPECT_TRUE(pm.lastOpenError().isEmpty());
    EXPECT_TRUE(read.projectFile().isEmpty()); // the reader holds nothing that could be saved
}

TEST(ProjectOpen, SpareRowsAndTrackOrder) {
    const QString pic = picture();
    struct Case {
        const char* name;
        std::vector<std::string> tracks;
        std::vector<quint64> rows;
    };
    // The expected rows use the editor's kinds: stored 0, 6, 9, 1, 4 and 7 become 0, 1, 2, 3, 6
    // and 7. Without counters there is one main row, one empty row each of kinds 1, 2, 3 and 6,
    // and the stored tracks on top. So one music track gives 6 twice, while a voice track adds two
    // rows of kind 7, itself and a spare. The main row appears even when the file has no main
    // track.
    const std::vector<Case> cases = {
        {"main+music", {track(0, 0, {material(pic, "m")}), track(4, 0, {material(pic, "s")})}, {0, 1, 2, 3, 6, 6}},
        {"text,main,pip",
         {track(1, 0, {material(pic, "t")}), track(0, 0, {material(pic, "m")}), track(6, 0, {material(pic, "p")})},
         {0, 1, 1, 2, 3, 3, 6}},
        {"voice stored as 7", {track(7, 0, {material(pic, "v")})}, {0, 1, 2, 3, 6, 7, 7}},
    };
    for (const Case& c : cases) {
        Opened o = open(project("rows.zvp", c.tracks));
        EXPECT_EQ(kindsOf(o.pm->categoryArray()), c.rows) << c.name;
    }
    // Clips on a row of a kind the editor cannot show are not dropped by the next save: the file is
    // refused, named, and never saved over. An empty row of that kind loses nothing.
    for (int kind : {8, 10}) {
        // The error must name LineType, so that a refusal for some other reason does not pass for
        // this one.
        ZVProjectManager pm;
        EXPECT_FALSE(
            pm.openFile(project("eight.zvp", {track(kind, 0, {material(pic, "x")})}), AspectRationTypeFromFile));
        EXPECT_TRUE(pm.lastOpenError().contains(QStringLiteral("LineType"))) << pm.lastOpenError().toStdString();
        EXPECT_TRUE(pm.projectFile().isEmpty());
    }
    Opened none = open(project("eight.zvp", {track(8, 0, {})}));
    // Progress is reported per material, so a file whose only track is empty reports nothing at
    // all.
    EXPECT_EQ(none.calls, 0);
    EXPECT_TRUE(none.pm->materialArrayDic().isEmpty());

    // A file without tracks builds nothing, and never inherits the previous file's rows.
    Opened previous = open(project("prev.zvp", {track(0, 0, {material(pic, "m")})}));
    ASSERT_FALSE(previous.pm->categoryArray().empty());
    // Opened in the manager that still holds the rows of prev.zvp; a fresh manager could not show
    // that they are dropped. Passing nullptr also covers building without a progress callback.
    ASSERT_TRUE(previous.pm->openFile(project("empty.zvp", {}), AspectRationTypeFromFile));
    previous.pm->initProjectData(nullptr);
    EXPECT_TRUE(previous.pm->categoryArray().empty());
    EXPECT_TRUE(previous.pm->materialArrayDic().isEmpty());

    // Two picture-in-picture tracks stored with LineIndex 1 then 0 open in the order 0, 1.
    Opened pips =
        open(project("pips.zvp", {track(0, 0, {material(pic, "main")}), track(6, 1, {material(pic, "second")}),
                                  track(6, 0, {material(pic, "first")})}));
    // Row 0 is the main track, so the picture-in-picture rows start at 1, and the order comes from
    // LineIndex rather than from the order in the file.
    EXPECT_EQ(names(*pips.pm, 1), QStringList{QStringLiteral("first")});
    EXPECT_EQ(names(*pips.pm, 2), QStringList{QStringLiteral("second")});
}

// A file that counts its rows (every row of a kind, empty ones too) opens with those rows, each track
// at its place among the rows of its kind; a file cannot make the timeline build rows without end.
TEST(ProjectOpen, RowsTheFileCountsComeBackWithTheirEmptyRows) {
    const QString pic = picture();
    struct Case {
        const char* name;
        std::string counters;
        std::vector<std::string> tracks;
        std::vector<quint64> rows;
        // Row numbers run through the whole timeline, while LineIndex counts within one kind. With
        // three picture-in-picture rows after the main row, a track with LineIndex 2 lands on row
        // 1 + 2 = 3.
        std::map<int, QString> clipOnRow; // the row of each clip, by name
    };
    // With counters no spare rows are added. In the second case the main row is 0,
    // picture-in-picture takes 1 to 3, text 4 and 5, music 6 and 7, and voice 8, so music index 1
    // is row 7. In the subtitle case one of the three counted rows becomes the subtitle row,
    // leaving two text rows at 2 and 3. In the last case "b" finds place 0 taken and moves to the
    // next row, and "c" at index 9 gets a third row although only two were counted.
    const std::vector<Case> cases = {
        {"a new project's rows with a clip on the main track",
         R"("PictureInVideoCount": 1, "TextCount": 1, "MusicCount": 1, "RecordAudioCount": 1)",
         {track(0, 0, {material(pic, "m")})},
         {0, 1, 3, 6, 7},
         {{0, "m"}}},
        {"empty rows between full ones",
         R"("PictureInVideoCount": 3, "TextCount": 2, "MusicCount": 2, "RecordAudioCount": 1)",
         {track(0, 0, {material(pic, "m")}), track(6, 0, {material(pic, "p0")}), track(6, 2, {material(pic, "p2")}),
          track(4, 1, {material(pic, "s1")})},
         {0, 1, 1, 1, 3, 3, 6, 6, 7},
         {{1, "p0"}, {3, "p2"}, {7, "s1"}}},
        {"subtitle and text rows share their counter",
         R"("TextCount": 3)",
         {track(9, 0, {material(pic, "sub")}), track(1, 1, {material(pic, "t")})},
         {0, 2, 3, 3},
         {{1, "sub"}, {3, "t"}}},
        {"no tracks", R"("PictureInVideoCount": 2, "MusicCount": 1)", {}, {0, 1, 1, 6}, {}},
        {"tracks that share a place, or name one past the rows counted, follow on",
         R"("PictureInVideoCount": 2)",
         {track(6, 0, {material(pic, "a")}), track(6, 0, {material(pic, "b")}), track(6, 9, {material(pic, "c")})},
         {0, 1, 1, 1},
         {{1, "a"}, {2, "b"}, {3, "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string list;
        for (const auto& t : c.tracks) {
            list += (list.empty() ? "" : ",") + t;
        }
        const QString path = folder("counted") + QStringLiteral("/rows.zvp");
        // Put together here because project() has no place for the counters, which belong in the
        // root record beside TimeLine.
        writeText(path, QByteArray::fromStdString(R"({"AspectRation": 0, )" + c.counters + R"(, "TimeLine": [)" + list +
                                                  "]}"));
        Opened o = open(path);
        EXPECT_EQ(kindsOf(o.pm->categoryArray()), c.rows);
        for (const auto& [row, name] : c.clipOnRow) {
            EXPECT_EQ(names(*o.pm, row), QStringList{name}) << "row " << row;
        }
    }

    // A count far beyond any timeline is refused, rather than opened with fewer rows than it names.
    const QString huge = folder("counted") + QStringLiteral("/huge.zvp");
    // MusicCount is an ordinary value, so the error has to single out the counter that is out of
    // range.
    writeText(huge, R"({"AspectRation": 0, "PictureInVideoCount": 9000000000000, "MusicCount": 1, "TimeLine": []})");
    ZVProjectManager pm;
    EXPECT_FALSE(pm.openFile(huge, AspectRationTypeFromFile));
    EXPECT_TRUE(pm.lastOpenError().contains(QStringLiteral("PictureInVideoCount"))) << pm.lastOpenError().toStdString();
}

TEST(ProjectOpen, PathsKindsAndMissingFiles) {
    const QString pic = picture();
    // An archived project: "?Material\<name>" is the Material folder beside the project file.
    const QString archived = folder("archive") + QStringLiteral("/Material/clip.png");
    // The target folder must exist first, since QFile::copy does not create folders. It also does
    // not overwrite a file that is already there.
    QDir().mkpath(QFileInfo(archived).absolutePath());
    QFile::copy(pic, archived);
    // The marker's first folder name is mapped, not simply appended: *VideoEffect\spark\spark.png
    // is expected in the effect folder of the material cache, while *filter\cool\cool.png keeps
    // the name filter.
    const QString effect = net() + QStringLiteral("/effect/spark/spark.png");
    const QString filter = net() + QStringLiteral("/filter/cool/cool.png");
    for (const QString& f : {effect, filter}) {
        QDir().mkpath(QFileInfo(f).absolutePath());
        QFile::copy(pic, f);
    }
    const QString webm = folder("media") + QStringLiteral("/s.webm");
    // The content cannot be decoded, so the sticker kind expected below cannot depend on a
    // successful probe of the video.
    zvtest::writeBytes(webm.toStdString(), "not really a video");

    const std::string stored = R"({"FilePath": "?Material\\clip.png", "strDisplayText": "archived"})";
    const std::string fx = R"({"FilePath": "*VideoEffect\\spark\\spark.png", "strDisplayText": "fx"})";
    // Stored on the same effect track as the record above, yet it must open as a filter, so the
    // track alone does not decide the clip's kind.
    const std::string cold = R"({"FilePath": "*filter\\cool\\cool.png", "strDisplayText": "cold"})";
    // The three pieces cover three outcomes: an empty text gets the localized default, type 1
    // becomes a colour piece, and type 4 is kept with its number.
    const std::string text = R"({"FilePath": "", "strDisplayText": "sub",
        "TextParam": [{"TextType": 0, "Text": ""}, {"TextType": 1, "clrRect": 255}, {"TextType": 4}]})";
    // Written into the archive folder, because "?Material\clip.png" is looked up beside the
    // project file and the picture was copied there.
    const QString path =
        project("paths.zvp",
                {track(0, 0,
                       {stored, material(webm, "sticker"), material(pic, "photo", R"(, "isTextEnding": 1)"),
                        material(rootPath() + "/gone.mp4", "gone")}),
                 track(6, 0, {material(webm, "pipSticker"), material(pic, "pipPhoto")}), track(9, 0, {text}),
                 track(2, 0, {fx, cold}), track(4, 0, {material(rootPath() + "/gone.wav", "gone2")})},
                "archive");
    Opened o = open(path);
    EXPECT_DOUBLE_EQ(o.last, 1.0); // skipped records still count
    const auto& main = o.pm->materialArrayDic().value(QStringLiteral("0"));
    ASSERT_EQ(main.size(), 4u);
    EXPECT_EQ(main[0]->filePath(), archived);
    EXPECT_FALSE(main[0]->isOffline());
    EXPECT_EQ(main[0]->media()->filePath(), archived);
    EXPECT_EQ(main[1]->materialType(), MaterialTypeSticker);
    EXPECT_EQ(main[2]->materialType(), MaterialTypeTitle);
    EXPECT_TRUE(main[2]->isTextEnding());

    // Collects clips by row kind in timeline order, so the checks do not depend on how many spare
    // rows stand before them.
    const auto rowsOf = [&](quint64 kind) {
        std::vector<ZVTrackMaterialModelPtr> out;
        for (size_t i = 0; i < o.pm->categoryArray().size(); ++i) {
            if (o.pm->categoryArray()[i].trackType() == kind) {
                for (const auto& c : o.pm->materialArrayDic().value(QString::number(i))) {
                    out.push_back(c);
                }
            }
        }
        return out;
    };
    const auto pip = rowsOf(TrackTypePIP);
    ASSERT_EQ(pip.size(), 2u);
    EXPECT_EQ(pip[0]->materialType(), MaterialTypePIPSticker);
    EXPECT_EQ(pip[1]->materialType(), MaterialTypePIPPhoto);

    const auto subtitles = rowsOf(TrackTypeSubtitle);
    ASSERT_EQ(subtitles.size(), 1u); // no file, no probe: still a clip
    ASSERT_TRUE(subtitles[0]->subtitleDocArray().has_value());
    const auto& pieces = *subtitles[0]->subtitleDocArray();
    ASSERT_EQ(pieces.size(), 3u);
    const auto* first = dynamic_cast<const ZVSubtitleTextModel*>(pieces[0].get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->textContent(), localizedString(QStringLiteral("DefaultTextContent")));
    // The comparison above would also hold if both sides were the bare lookup key; this rules that
    // out.
    EXPECT_NE(first->textContent(), QStringLiteral("DefaultTextContent"));
    EXPECT_NE(dynamic_cast<const ZVSubtitleColorModel*>(pieces[1].get()), nullptr);
    EXPECT_EQ(pieces[2]->subtitleType(), 4u);

    const auto effects = rowsOf(TrackTypeEffect);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0]->materialType(), MaterialTypeEffect);
    EXPECT_EQ(effects[0]->filePath(), effect);
    EXPECT_EQ(effects[1]->materialType(), MaterialTypeFilter);
    // Missing media stay on the timeline, offline, and the user is told which.
    EXPECT_TRUE(main[3]->isOffline());
    EXPECT_EQ(main[3]->name(), QStringLiteral("gone"));
    ASSERT_EQ(rowsOf(TrackTypeAudio).size(), 1u);
    EXPECT_TRUE(rowsOf(TrackTypeAudio)[0]->isOffline());
    // The list follows the rows: the missing main clip comes before the missing audio clip,
    // although both are kept as offline clips.
    EXPECT_EQ(o.pm->missingMedia(), (QStringList{rootPath() + "/gone.mp4", rootPath() + "/gone.wav"}));
}

TEST(ProjectOpen, MediaPathsResolveInsideTheirRootAndNamesKeepTheirBackslashes) {
    const QString pic = picture();
    const QString dir = folder("rooted");
    const QString sub = dir + QStringLiteral("/Material");
    QDir().mkpath(sub);
    QFile::copy(pic, sub + QStringLiteral("/a?b.png"));         // a "?" inside the name is no marker
    // The C++ literal "\\" is one backslash, so this is a single file named back\slash.png and not
    // a folder with a file in it.
    QFile::copy(pic, sub + QStringLiteral("/back\\slash.png")); // a Linux name holding a backslash
    QFile::copy(pic, dir + QStringLiteral("/beside.png"));
    QFile::copy(pic, rootPath() + QStringLiteral("/secret.png")); // outside the project's folder
    struct Case {
        std::string stored; // the FilePath text in JSON
        QString opened;     // the clip's path; "" when the clip must be offline
    };
    // secret.png does exist one folder up, so an offline clip for it means that the path was
    // refused and not that the file was missing. The backslash in ?Material\a?b.png separates
    // folders, whereas the one in Material/back\slash.png, a path written with a forward slash,
    // must stay part of the name.
    const std::vector<Case> cases = {
        {R"(?Material\\a?b.png)", sub + QStringLiteral("/a?b.png")},
        {R"(?..\\secret.png)", QString()},
        {R"(?..\\..\\rooted\\beside.png)", QString()},
        {R"(beside.png)", dir + QStringLiteral("/beside.png")}, // relative: the project's folder, not the cwd
        {R"(Material/back\\slash.png)", sub + QStringLiteral("/back\\slash.png")},
    };
    std::vector<std::string> materials;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Built by hand because material() would rewrite the slashes and double backslashes that
        // are already escaped. The start times 0, 1000000, 2000000 and so on keep the clips in the
        // order of the cases, which the index comparison below relies on.
        materials.push_back(R"({"FilePath": ")" + cases[i].stored + R"(", "EndCutTime": 1000000, "StartTimeLine": )" +
                            std::to_string(i * 1000000) + "}");
    }
    const QString path = dir + QStringLiteral("/p.zvp");
    writeText(path, QByteArray::fromStdString(R"({"AspectRation": 0, "TimeLine": [)" + track(0, 0, materials) + "]}"));
    Opened o = open(path);
    const auto& main = o.pm->materialArrayDic().value(QStringLiteral("0"));
    ASSERT_EQ(main.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(main[i]->isOffline(), cases[i].opened.isEmpty()) << cases[i].stored;
        if (!cases[i].opened.isEmpty()) {
            EXPECT_EQ(main[i]->filePath(), cases[i].opened) << cases[i].stored;
        }
    }

    // Saved and reopened, the backslash name comes back whole and offline clips keep their text.
    const QString saved = dir + QStringLiteral("/saved.zvp");
    ASSERT_TRUE(o.pm->saveDocToFile(saved, o.pm->categoryArray(), o.pm->materialArrayDic()));
    Opened again = open(saved);
    const auto& reopened = again.pm->materialArrayDic().value(QStringLiteral("0"));
    ASSERT_EQ(reopened.size(), cases.size());
    // Index 4 is the name with a backslash and index 1 is the climbing path, so these numbers must
    // follow any change to the order of the cases.
    EXPECT_EQ(reopened[4]->filePath(), sub + QStringLiteral("/back\\slash.png")) << readAll(saved).toStdString();
    EXPECT_EQ(reopened[1]->offlinePath(), QStringLiteral("?..\\secret.png"));
}

TEST(ProjectOpen, AReversedCopyOutsideTheReverseFolderIsNeverUsed) {
    zvtest::VideoSpec spec;
    spec.seconds = 0.4;
    const QString video = folder("media") + QStringLiteral("/fwd.mp4");
    ASSERT_TRUE(zvtest::makeColorVideo(video.toStdString(), spec));
    const QString elsewhere = folder("elsewhere") + QStringLiteral("/planted.mp4");
    // A playable copy is planted, so that rejecting it cannot be explained by a broken or missing
    // file.
    ASSERT_TRUE(QFile::copy(video, elsewhere));
    Opened o = open(project(
        "planted.zvp",
        {track(0, 0,
               {material(video, "r", R"(, "ReversePlay": 1, "ReverseFile": ")" + elsewhere.toStdString() + R"(")")})}));
    const auto& main = o.pm->materialArrayDic().value(QStringLiteral("0"));
    ASSERT_EQ(main.size(), 1u);
    // The stored file name is kept but its folder is replaced: elsewhere/planted.mp4 becomes
    // planted.mp4 inside the reverse folder, and the size check shows that a file was really made
    // there.
    const QString made = ZVFileManager::sharedManager().runBackwardVideoPath() + QStringLiteral("/planted.mp4");
    EXPECT_EQ(main[0]->media()->reversePath(), made);
    EXPECT_GT(QFileInfo(made).size(), 0);
}

TEST(ProjectOpen, CancelOnTheSecondTrackKeepsTheFileSafe) {
    const QString pic = picture();
    std::vector<std::string> three;
    for (int t = 0; t < 3; ++t) {
        // The tracks are main (0), picture-in-picture (6) and text (1), with three clips each.
        // With spare rows they open on rows 0, 1 and 4.
        three.push_back(
            track(t == 0 ? 0 : (t == 1 ? 6 : 1), 0, {material(pic, "a"), material(pic, "b"), material(pic, "c")}));
    }
    const QString path = project("cancel.zvp", three);
    const QByteArray before = readAll(path);
    Opened o = open(path, [](ZVProjectManager& pm, double) {
        // The count runs across tracks: three materials of the first track plus one of the second
        // make 4.
        if (pm.progressCount() == 4) { // the first material of the second track is done
            pm.setIsCancelOpen(true);
        }
    });
    EXPECT_EQ(kindsOf(o.pm->categoryArray()), (std::vector<quint64>{0, 1, 1, 2, 3, 3, 6}));
    EXPECT_EQ(names(*o.pm, 0).size(), 3);
    // The interrupted row has an entry but no clips: the one material already finished is dropped
    // with its track. names() alone could not show the entry, as it returns the same for a row
    // without one. Row 4, the text track, was not reached.
    EXPECT_TRUE(o.pm->materialArrayDic().contains(QStringLiteral("1")));
    EXPECT_TRUE(names(*o.pm, 1).isEmpty());
    EXPECT_TRUE(names(*o.pm, 4).isEmpty());
    // The partial timeline is a new project now: its autosave never lands on the opened file.
    EXPECT_TRUE(o.pm->projectFile().isEmpty());
    EXPECT_TRUE(o.pm->isNewFile());
    ASSERT_TRUE(o.pm->saveDocToDraftWithArray(o.pm->categoryArray(), o.pm->materialArrayDic()));
    EXPECT_NE(o.pm->projectFile(), path);
    EXPECT_EQ(readAll(path), before);
    // The draft went to a folder shared through the file manager, so it is removed to keep it out
    // of other tests' way.
    QFile::remove(o.pm->projectFile());
}

TEST(ProjectOpen, HostileValuesAreContained) {
    const QString pic = picture();
    const QString outside = rootPath() + QStringLiteral("/escape");
    zvtest::VideoSpec spec;
    spec.seconds = 0.4;
    const QString video = folder("media") + QStringLiteral("/rev.mp4");
    ASSERT_TRUE(zvtest::makeColorVideo(video.toStdString(), spec));
    const QString reverseFolder = ZVFileManager::sharedManager().runBackwardVideoPath();
    // The escape folder is not created by the test, so its mere existence after opening would show
    // that something was written there.
    const std::string escapingReverse =
        R"(, "ReversePlay": 1, "ReverseFile": ")" + outside.toStdString() + R"(/r.mp4")";
    // Of these, the speed of 0 must come back as 1.0, and the width of -5 must not leave a
    // negative size.
    const std::string badNumbers = R"(, "Speed": 0, "Volume": -1, "Width": -5)";
    const QString path =
        project("hostile.zvp", {track(0, 0,
                                      {material(video, "rev", escapingReverse), material(pic, "zero", badNumbers),
                                       R"({"FilePath": "*..\\..\\..\\escape\\x.png", "strDisplayText": "climb"})",
                                       material(pic, "cfg", R"(, "MA_Config": "*..\\..\\..\\escape\\a.json")")})});
    Opened o = open(path);
    const auto& main = o.pm->materialArrayDic().value(QStringLiteral("0"));
    ASSERT_EQ(main.size(), 4u);
    EXPECT_TRUE(main[2]->isOffline()); // the climbing "*" path is no material of ours: nothing is read there
    // The reversed copy is made, but only inside the reverse folder.
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(main[0]->media()->reversePath(), reverseFolder + QStringLiteral("/r.mp4"));
    EXPECT_GT(QFileInfo(reverseFolder + QStringLiteral("/r.mp4")).size(), 0);
    EXPECT_DOUBLE_EQ(main[1]->media()->videoSpeed(), 1.0);
    EXPECT_GE(main[1]->media()->mediaSize().width(), 0);
    EXPECT_TRUE(main[3]->media()->maConfig().isEmpty());

    // A cancelled open stops the encoder and leaves no copy behind.
    const QString stopped = reverseFolder + QStringLiteral("/stopped.mp4");
    // The callback asks for a stop at its first call, so the function has to report failure. The
    // checks below look for the finished name and also for files with "part" in their names,
    // hidden ones included.
    EXPECT_FALSE(ZVProjectManager::reverseMaterialFile(video, stopped, [] { return true; }));
    EXPECT_FALSE(QFileInfo::exists(stopped));
    EXPECT_EQ(QDir(reverseFolder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("part")).size(), 0);
}

TEST(ProjectOpen, AClipWithoutItsPlacementBoxIsPlacedAsANewClip) {
    const QString pic = picture();
    // "flat" has Left equal to Right, a box of zero width, and must be treated like "none", which
    // has no box at all. Only "half" has a box that can be used.
    const QString path =
        project("placement.zvp",
                {track(0, 0,
                       {material(pic, "none"),
                        material(pic, "flat", R"(, "rcMediaPos": {"Left": 0.5, "Right": 0.5, "Top": 0, "Bottom": 1})"),
                        material(pic, "half",
                                 R"(, "rcMediaPos": {"Left": 0.25, "Right": 0.75, "Top": 0.25, "Bottom": 0.75})")})});
    Opened o = open(path);
    const auto& main = o.pm->materialArrayDic().value(QStringLiteral("0"));
    ASSERT_EQ(main.size(), 3u);
    const QSizeF frame(1920, 1080);
    for (int i = 0; i < 3; ++i) {
        VEMedia& m = *main[i]->media();
        SCOPED_TRACE(main[i]->name().toStdString());
        // Placed when the clip reaches the engine, and again on each change of the frame's ratio.
        ZVTrackMaterialEngine::placeMedia(m, false, frame);
        // The second call must give the same result as the first, so that placing is repeatable
        // and does not shift or shrink a clip each time.
        ZVTrackMaterialEngine::placeMedia(m, false, frame);
        const SLIDE_RECT r = m.showRect();
        // the stored box stands as it was stored; a missing one is the placement of a clip just added
        const bool stored = i == 2;
        const SLIDE_RECT want =
            stored ? makeSlideRect(0.25f, 0.25f, 0.75f, 0.75f) : VEMedia::showMediaInVideo(m.mediaSize(), frame);
        // The stored box is 0.75 - 0.25 = 0.5 of the frame wide, hence the scale of 0.5. A newly
        // placed clip starts at 1.
        EXPECT_FLOAT_EQ(m.scale(), stored ? 0.5f : 1.f);
        // Guards the expected value itself: if it were an empty box, the comparisons below could
        // pass on a clip nobody can see.
        EXPECT_GT(want.right - want.left, 0.25);
        EXPECT_NEAR(r.left, want.left, 1e-5);
        EXPECT_NEAR(r.top, want.top, 1e-5);
        EXPECT_NEAR(r.right, want.right, 1e-5);
        EXPECT_NEAR(r.bottom, want.bottom, 1e-5);
    }
}

// Font sizes of text pieces were preview points before files marked them as points of a 1080-line
// picture. An older file's texts take the size their boxes (kept in the picture's proportions) show
// them at, and a save marks the file; a marked file's sizes are read and saved as written.
TEST(ProjectOpen, TextSizesOfOlderFilesComeFromTheirBoxesAndSavedFilesMarkTheirScale) {
    // Typed over a 360-line preview: 30 points in a box a tenth of the picture tall, 15 in one a
    // twentieth tall; a colour band has no size.
    const std::string subtitle = R"({"FilePath": "", "strDisplayText": "sub", "EndCutTime": 1000000,
        "TextParam": [
        {"TextType": 0, "Text": "big", "FontSize": 30, "rcTextPos": {"Left": 0.2, "Right": 0.8, "Top": 0.8, "Bottom": 0.9}},
        {"TextType": 0, "Text": "small", "FontSize": 15, "rcTextPos": {"Left": 0.4, "Right": 0.6, "Top": 0.1, "Bottom": 0.15}},
        {"TextType": 1, "clrRect": 255, "rcTextPos": {"Left": 0, "Right": 1, "Top": 0, "Bottom": 0.5}}]})";
    // The mark is pasted in front of TimeLine, so it must be either empty or a complete member
    // with its trailing comma.
    const auto write = [&](const char* name, const char* mark) {
        const QString path = folder("scale") + QLatin1Char('/') + QLatin1String(name);
        writeText(path, QByteArray::fromStdString(std::string(R"({"AspectRation": 1, )") + mark +
                                                  R"("TimeLine": [)" + track(9, 0, {subtitle}) + "]}"));
        return path;
    };
    // Clips without text pieces contribute nothing, and colour pieces are skipped by the cast, so
    // the subtitle above gives two sizes from three pieces.
    const auto sizesOf = [](const ZVProjectManager& pm) {
        std::vector<double> sizes;
        for (const auto& row : pm.materialArrayDic()) {
            for (const auto& clip : row) {
                for (const auto& piece : clip->subtitleDocArray().value_or(std::vector<ZVSubtitleBaseModelPtr>{})) {
                    if (const auto* text = dynamic_cast<const ZVSubtitleTextModel*>(piece.get())) {
                        sizes.push_back(text->fontSize());
                    }
                }
            }
        }
        return sizes;
    };
    // Reads the saved file through the plain model and not through a second open, so that the
    // checks see the sizes and the mark as stored, before any conversion on opening. A file that
    // does not parse gives an empty result in place of a crash.
    const auto saveAndRead = [](ZVProjectManager& pm, const QString& path) {
        EXPECT_TRUE(pm.saveDocToFile(path, pm.categoryArray(), pm.materialArrayDic()));
        const auto root = ZVProjectModel::fromJsonText(readAll(path));
        EXPECT_TRUE(root);
        std::vector<ZVDocTextModel> texts;
        for (const auto& row : root ? root->TimeLine : std::vector<ZVDocTimeLineModel>{}) {
            for (const auto& clip : row.MaterialList) {
                for (const auto& t : clip.TextParam.value_or(std::vector<ZVDocTextModel>{})) {
                    texts.push_back(t);
                }
            }
        }
        return std::make_pair(root ? root->CaptionFontLines : std::nullopt, texts);
    };

    Opened older = open(write("older.zvp", ""));
    const std::vector<double> sizes = sizesOf(*older.pm);
    ASSERT_EQ(sizes.size(), 2u);
    // The box is 0.9 - 0.8 = 0.1 of the picture, or 108 of 1080 lines, and 108 / 1.2 = 90 points.
    // That agrees with scaling 30 points from a 360-line preview by three. The small text gives 54
    // / 1.2 = 45 in the same way.
    EXPECT_NEAR(sizes[0], 1080 * 0.1 / 1.2, 1) << "the text is not the size its box shows";
    EXPECT_NEAR(sizes[1], 1080 * 0.05 / 1.2, 1) << "the text is not the size its box shows";
    const auto [mark, texts] = saveAndRead(*older.pm, folder("scale") + QStringLiteral("/older-saved.zvp"));
    EXPECT_EQ(mark.value_or(0), 1080u) << "the saved file does not mark its scale";
    ASSERT_EQ(texts.size(), 3u);
    // Sizes are stored as whole numbers, so the opened size is cut to an integer before comparing.
    EXPECT_EQ(texts[0].FontSize, qint64(sizes[0]));
    EXPECT_EQ(texts[1].FontSize, qint64(sizes[1]));
    // the boxes stay as the file had them
    EXPECT_EQ(texts[0].rcTextPos.Top, 0.8f);
    EXPECT_EQ(texts[0].rcTextPos.Bottom, 0.9f);
    EXPECT_EQ(texts[1].rcTextPos.Top, 0.1f);
    EXPECT_EQ(texts[1].rcTextPos.Bottom, 0.15f);

    // Marked: 30 and 15 are already at the picture's scale, whatever the boxes would give.
    Opened marked = open(write("marked.zvp", R"("CaptionFontLines": 1080, )"));
    // The same boxes would give 90 and 45, so 30 and 15 show that the mark switches the conversion
    // off.
    EXPECT_EQ(sizesOf(*marked.pm), (std::vector<double>{30, 15}));
    const auto [again, kept] = saveAndRead(*marked.pm, folder("scale") + QStringLiteral("/marked-saved.zvp"));
    EXPECT_EQ(again.value_or(0), 1080u);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].FontSize, 30);
    EXPECT_EQ(kept[1].FontSize, 15);
}

TEST(ProjectOpen, ClearProjectDataRemovesOnlyDraftProjects) {
    ZVFileManager& files = ZVFileManager::sharedManager();
    const QString drafts = files.draftPath();
    // The names cover the limits of the match: the suffix counts in either case, it must be the
    // last one, other files stay, and subfolders are not entered.
    for (const char* name : {"a.zvp", "b.ZVP", "c.zvp.bak", "keep.txt", "sub/d.zvp"}) {
        writeText(drafts + QLatin1Char('/') + QLatin1String(name), "{}");
    }
    ZVProjectManager pm;
    pm.setProjectFile(QStringLiteral("/x.zvp"));
    pm.setCategoryArray(rows({TrackTypeMain}));
    pm.clearProjectData();
    EXPECT_TRUE(pm.projectFile().isEmpty());
    EXPECT_TRUE(pm.categoryArray().empty());
    EXPECT_FALSE(QFileInfo::exists(drafts + QStringLiteral("/a.zvp")));
    EXPECT_FALSE(QFileInfo::exists(drafts + QStringLiteral("/b.ZVP")));
    EXPECT_TRUE(QFileInfo::exists(drafts + QStringLiteral("/c.zvp.bak")));
    EXPECT_TRUE(QFileInfo::exists(drafts + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(drafts + QStringLiteral("/sub/d.zvp")));
}

namespace {

// Returns false as soon as the archive cannot be opened, filled or written. An old file of the
// same name is removed first, so no entries of an earlier archive can remain.
bool makeZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    QFile::remove(path);
    int error = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) {
        return false;
    }
    for (const auto& [name, data] : entries) {
        // libzip is told to free this buffer itself (the final 1 below), so it must come from
        // malloc, and it has to outlive the loop because the data is read when the archive is
        // closed. The extra byte avoids a zero-sized allocation for an empty entry.
        char* copy = static_cast<char*>(malloc(data.size() + 1));
        memcpy(copy, data.data(), data.size());
        zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
        if (zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // The archive takes over the source only when adding succeeds; after a failure it
            // still belongs to this function. Discarding then drops the archive without writing
            // it.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    // The archive is written here and not in the loop, so its result decides whether a usable file
    // exists.
    return zip_close(z) == 0;
}

} // namespace

TEST(ProjectPackages, UnpackingRefusesEntriesOutsideTheFolder) {
    const QString base = folder("zips");
    const QString target = base + QStringLiteral("/NetMaterial/effect/item");
    QDir().mkpath(target);
    struct Case {
        std::string name;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{"item/a.png", true},
                                           {"../evil.txt", false},
                                           {"item/../../evil.txt", false},
                                           {"/tmp/zv-proj-evil.txt", false},
                                           {"item\\..\\..\\evil.txt", false}}) {
        const QString zip = target + QStringLiteral("/item.zip");
        // The harmless entry comes first on purpose: its absence after a refusal shows that the
        // names of all entries are checked before the first one is written.
        ASSERT_TRUE(makeZip(zip, {{"item/readme.txt", "fine"}, {c.name, "payload"}})) << c.name;
        EXPECT_EQ(UnpackUtil::unpackPackage(zip).has_value(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/NetMaterial/evil.txt")));
            EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/zv-proj-evil.txt")));
            EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/item/readme.txt"))) << "checked before writing";
        } else {
            EXPECT_EQ(readAll(target + QStringLiteral("/item/a.png")), QByteArray("payload"));
        }
        // The accepted case leaves readme.txt behind, which would make the next case's check for
        // an untouched folder fail.
        QDir(target + QStringLiteral("/item")).removeRecursively();
    }
}

namespace {

// A one-shot HTTP server on its own thread: answers every request with `body`, or never answers.
class TinyServer : public QThread {
public:
    TinyServer(QByteArray body, bool stall) : body_(std::move(body)), stall_(stall) {}
    // Serves each path its own body, and 404 for any other.
    explicit TinyServer(QMap<QByteArray, QByteArray> bodies) : stall_(false), bodies_(std::move(bodies)) {}
    // Stays 0 until the thread has started listening, so callers poll it before they build an
    // address.
    quint16 port() const { return port_.load(); }
    // Waits until a client's request has arrived.
    bool waitForRequest(int ms) const {
        QElapsedTimer clock;
        clock.start();
        while (requests_.load() == 0 && clock.elapsed() < ms) {
            QThread::msleep(5);
        }
        return requests_.load() > 0;
    }

protected:
    // The server and its sockets are created here, and not in the constructor, so that they belong
    // to the thread that uses them. Waiting in 50 ms steps lets the loop notice a request to stop.
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port_.store(server.serverPort());
        while (!isInterruptionRequested()) {
            if (!server.waitForNewConnection(50)) {
                continue;
            }
            QTcpSocket* s = server.nextPendingConnection();
            s->waitForReadyRead(zvtest::kHangMs);
            // Counted before any answer is sent, so waitForRequest() also works with a server that
            // stays silent.
            ++requests_;
            if (!stall_) {
                QByteArray body = body_;
                QByteArray status = "200 OK";
                if (!bodies_.isEmpty()) {
                    // The request line looks like "GET /files/a.zip HTTP/1.1"; split at the
                    // spaces, its second part is the path.
                    const QByteArray path = s->readLine().split(' ').value(1);
                    body = bodies_.value(path);
                    status = bodies_.contains(path) ? "200 OK" : "404 Not Found";
                }
                s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body);
                s->waitForBytesWritten(1000);
                s->disconnectFromHost();
            }
            // Keeps the connection open without sending anything, so the client sees neither data
            // nor a close. Stopping the thread ends this.
            while (stall_ && !isInterruptionRequested()) {
                msleep(20);
            }
            delete s;
        }
    }

private:
    QByteArray body_;
    bool stall_;
    QMap<QByteArray, QByteArray> bodies_;
    // Written by the server thread and read by the test's thread, hence atomic, as is the request
    // counter.
    std::atomic<quint16> port_{0};
    std::atomic<int> requests_{0};
};

} // namespace

TEST(ProjectPackages, DownloadUnpacksIntoTheItemFolderAndCanBeCancelled) {
    const QString scratch = folder("zipsrc") + QStringLiteral("/pkg.zip");
    ASSERT_TRUE(makeZip(scratch, {{"wave/wave.png", "picture"}}));
    TinyServer server(readAll(scratch), false);
    server.start();
    while (server.port() == 0) {
        QThread::msleep(5);
    }
    ZVProjectManager pm;
    // The item folder is transition/wave, and the archive's own entry wave/wave.png goes below it,
    // which is why the name appears twice in a row.
    const QString material = net() + QStringLiteral("/transition/wave/wave/wave.png");
    const QString address = QStringLiteral("http://127.0.0.1:%1/files/wave.zip").arg(server.port());
    // On a background queue, as the reader runs.
    std::atomic<bool> done{false};
    bool downloaded = false;
    zv::Dispatch::global([&] {
        downloaded = pm.downPackage(address, material);
        // Set after the result is stored. The main thread reads the plain bool only once it has
        // seen this atomic flag, so the order of these two lines must stay.
        done = true;
    });
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return done.load(); }, zvtest::kHangMs));
    EXPECT_TRUE(downloaded);
    EXPECT_EQ(readAll(material), QByteArray("picture"));
    server.requestInterruption();
    server.wait();

    // A server that never answers: a cancel ends the wait.
    TinyServer silent(QByteArray(), true);
    silent.start();
    while (silent.port() == 0) {
        QThread::msleep(5);
    }
    // The stall limit is set far past the hang bound, so only the cancel can end the wait in time.
    pm.setDownloadStallLimit(10 * zvtest::kHangMs);
    std::atomic<bool> silentDone{false};
    // Starts as true, so the false expected below has to come from the download itself.
    bool silentDownloaded = true;
    zv::Dispatch::global([&] {
        silentDownloaded = pm.downPackage(QStringLiteral("http://127.0.0.1:%1/x.zip").arg(silent.port()),
                                          net() + QStringLiteral("/effect/x/x.png"));
        silentDone = true;
    });
    // Cancelling before the request has arrived would stop the download earlier and leave the wait
    // for an answer untested.
    ASSERT_TRUE(silent.waitForRequest(zvtest::kHangMs)) << "the download never asked the server";
    pm.setIsCancelOpen(true);
    ASSERT_TRUE(zv::Dispatch::runMainLoopUntil([&] { return silentDone.load(); }, zvtest::kHangMs))
        << "the cancel did not end the wait";
    EXPECT_FALSE(silentDownloaded);
    EXPECT_FALSE(QFileInfo::exists(net() + QStringLiteral("/effect/x/x.png")));
    // Cleared so that the refusal tested at the end cannot be put down to a leftover cancel.
    pm.setIsCancelOpen(false);
    silent.requestInterruption();
    silent.wait();

    // A destination that climbs out of the cache is refused before any request.
    EXPECT_FALSE(pm.downPackage(address, net() + QStringLiteral("/../../outside/y/y.png")));
    EXPECT_FALSE(QFileInfo::exists(rootPath() + QStringLiteral("/cache/outside")));
}

// A project names a sticker and a transition of the material cache that are not on this computer.
// The cached catalogues give their packages as paths on the material server (its address changes
// from run to run): opening fetches both from the server in use, unpacks them where their kinds
// go, and the clip and its transition come back whole.
TEST(ProjectPackages, MissingPackagesAreRestoredFromTheServerAtOpen) {
    QImage badge(32, 32, QImage::Format_RGB32);
    badge.fill(QColor(230, 30, 200));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(badge.save(&buffer, "png"));
    }
    const QString scratch = folder("zipsrc");
    // The two archives are laid out differently: badge.zip brings its own badge folder, while
    // curtain.zip has its picture at the top. Yet the files are expected at
    // sticker/badge/badge.png and transition/curtain/curtain.jpeg, so the unpack folder has to
    // depend on the kind of material.
    ASSERT_TRUE(makeZip(scratch + QStringLiteral("/badge.zip"), {{"badge/badge.png", png.toStdString()}}));
    ASSERT_TRUE(makeZip(scratch + QStringLiteral("/curtain.zip"), {{"curtain.jpeg", png.toStdString()}}));
    TinyServer server({{"/files/packages/sticker/badge.zip", readAll(scratch + QStringLiteral("/badge.zip"))},
                       {"/files/packages/transition/curtain.zip", readAll(scratch + QStringLiteral("/curtain.zip"))}});
    server.start();
    while (server.port() == 0) {
        QThread::msleep(5);
    }
    zv::UserDefaults& defaults = zv::UserDefaults::standardUserDefaults();
    // The port changes with each run, so the catalogues hold only the path and the host part comes
    // from this setting. It is removed after opening, because other tests use the same defaults.
    defaults.setString(QStringLiteral("http://127.0.0.1:%1").arg(server.port()), QStringLiteral("MaterialServerAddress"));
    for (const auto& [category, name] : {std::pair{"sticker", "badge"}, std::pair{"transition", "curtain"}}) {
        const QString dir = net() + QLatin1Char('/') + QLatin1String(category);
        // Removes any unpacked copy, so that opening really has to fetch the package.
        QDir(dir + QLatin1Char('/') + QLatin1String(name)).removeRecursively();
        QDir().mkpath(dir);
        // The entry "other" comes first and points to a path the server answers with 404, so
        // taking the first entry without matching the name would fail.
        writeText(dir + QStringLiteral("/SaveList_2.json"),
                  QStringLiteral(R"({"data": [{"name": "other", "file_package": "/files/none.zip"},
                                              {"name": "%1", "file_package": "/files/packages/%2/%1.zip"}]})")
                      .arg(QLatin1String(name), QLatin1String(category))
                      .toUtf8());
    }
    // The transition covers 1500000 to 2000000, the last half second of a two-second clip, and the
    // second clip on the track gives it something to lead into.
    const std::string withTransition =
        R"({"FilePath": "*sticker\\badge\\badge.png", "strDisplayText": "badge", "EndCutTime": 2000000,
            "Trans": {"TransFile": "*transition\\curtain\\curtain.jpeg", "StartTimeLine": 1500000,
                      "EndTimeLine": 2000000}})";
    const QString path =
        project("packages.zvp", {track(0, 0, {withTransition, material(picture(), "after")})});
    Opened o = open(path);
    defaults.removeObjectForKey(QStringLiteral("MaterialServerAddress"));
    server.requestInterruption();
    server.wait();

    const QString sticker = net() + QStringLiteral("/sticker/badge/badge.png");
    const QString transition = net() + QStringLiteral("/transition/curtain/curtain.jpeg");
    EXPECT_EQ(readAll(sticker), png) << "the sticker's package was not restored";
    EXPECT_EQ(readAll(transition), png) << "the transition's package was not restored";
    const auto& main = o.pm->materialArrayDic().value(QStringLiteral("0"));
    ASSERT_EQ(main.size(), 2u);
    EXPECT_FALSE(main[0]->isOffline());
    EXPECT_EQ(main[0]->filePath(), sticker);
    ASSERT_TRUE(main[0]->transitionModel());
    EXPECT_EQ(main[0]->transitionModel()->filePath(), transition);
}

TEST(ProjectPackages, UnpackingNeverWritesThroughLinksAndRefusesBombs) {
    const QString base = folder("zips2");
    const QString target = base + QStringLiteral("/NetMaterial/effect/item");
    const QString outside = base + QStringLiteral("/outside");
    QDir().mkpath(target);
    QDir().mkpath(outside);
    // A link already standing in the destination, as a folder and as a file name.
    QFile::link(outside, target + QStringLiteral("/dir"));
    // The link's target does not exist, so writing through it would create outside/file.txt, and
    // the listing below would show it.
    QFile::link(outside + QStringLiteral("/file.txt"), target + QStringLiteral("/file.txt"));
    const QString zip = target + QStringLiteral("/item.zip");
    ASSERT_TRUE(makeZip(zip, {{"dir/x.txt", "payload"}}));
    // A link in place of a folder on the way is a refusal, unlike the link at the final file name
    // below, which is replaced by a regular file.
    EXPECT_FALSE(UnpackUtil::unpackPackage(zip).has_value());
    ASSERT_TRUE(makeZip(zip, {{"file.txt", "payload"}}));
    EXPECT_TRUE(UnpackUtil::unpackPackage(zip).has_value()); // the link is replaced, not followed
    EXPECT_TRUE(QDir(outside).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/file.txt")).isSymLink());
    EXPECT_EQ(readAll(target + QStringLiteral("/file.txt")), QByteArray("payload"));

    // 4 MB of zeros pack a thousandfold: far beyond any real material.
    ASSERT_TRUE(makeZip(zip, {{"bomb.bin", std::string(4 * 1024 * 1024, '\0')}}));
    EXPECT_FALSE(UnpackUtil::unpackPackage(zip).has_value());
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/bomb.bin")));
    // Hidden files are listed too, so a leftover temporary whose name starts with a dot is also
    // found.
    for (const QString& name : QDir(target).entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_FALSE(zv::isEditorTemporaryName(name)) << "the refused entry's temporary stays: " << name.toStdString();
    }
}

namespace {

// Opening a project of many video files made a cover (a decoded, scaled and saved first picture) for
// every file before the first clip was placed: 25 ms a 1080p file, half a minute at a thousand. Only
// the first files get one; the others are read from their headers alone.
TEST(ProjectOpen, AProjectOfManyVideoFilesMakesCoversForTheFirstOnly) {
    const QString dir = folder("many");
    const QString first = dir + QStringLiteral("/v0.mp4");
    zvtest::VideoSpec spec;
    spec.seconds = 0.4;
    spec.width = 64;
    spec.height = 48;
    ASSERT_TRUE(zvtest::makeColorVideo(first.toStdString(), spec));
    const int n = 24;
    std::vector<std::string> clips;
    for (int i = 0; i < n; ++i) {
        const QString file = dir + QStringLiteral("/v%1.mp4").arg(i);
        // The first file is the original, so the test skips copying it onto itself. QFile::copy
        // fails when the target exists, so the other names must not be there yet.
        ASSERT_TRUE(i == 0 || QFile::copy(first, file));
        clips.push_back(material(file, "clip"));
    }
    Opened o = open(project("many.zvp", {track(0, 0, clips)}));
    const auto& main = o.pm->materialArrayDic().value(QStringLiteral("0"));
    ASSERT_EQ(main.size(), size_t(n));
    int covers = 0;
    for (const auto& clip : main) {
        EXPECT_TRUE(clip->isVideo());
        // Counts covers that exist as files on disk, because having a path for a cover does not
        // mean that one was made.
        covers += QFileInfo(ZVFileManager::sharedManager().readThumbFromLocal(clip->filePath())).isFile() ? 1 : 0;
    }
    // With 24 files, 16 get a cover and 8 do not. The number of files must stay above the limit,
    // or the test would no longer show that there is one.
    EXPECT_EQ(covers, 16);
}

} // namespace
