// Package unpacking (where a package lands, hostile entries) and zipping a folder (entries,
// progress, empty folder, cancel).
#include "data/UnpackUtil.h"
#include "data/ZVProjectManager.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

#include <utility>
#include <vector>

namespace {

// A zip with the given entries (a name ending in "/" is a folder); links when `linkTarget` is set.
bool makeZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& entries,
             const std::string& linkName = {}, const std::string& linkTarget = {}) {
    // zip_open creates the archive but not its parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    int error = 0;
    // ZIP_TRUNCATE drops whatever an earlier archive at this path held, so the zip has exactly the
    // entries given.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) {
        return false;
    }
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(z, name.c_str(), 0);
            continue;
        }
        // The last argument, 0, leaves the buffer with the caller. libzip reads it only in
        // zip_close, so `entries` and `linkTarget` must stay alive until then, which they do as
        // the caller's arguments.
        zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
        zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    if (!linkName.empty()) {
        // A symbolic link in a zip is an ordinary entry whose data is the target path; the
        // attributes set below make it a link.
        zip_source_t* s = zip_source_buffer(z, linkTarget.data(), linkTarget.size(), 0);
        const zip_int64_t i = zip_file_add(z, linkName.c_str(), s, 0);
        // Unix keeps the file mode in the upper 16 bits. Octal 0120777 is the link type 0120000
        // with permissions 0777, so the shifted value is 0xA1FF0000.
        zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (0120777u) << 16);
    }
    // Entries are written out only here, so a failure to write also shows here.
    return zip_close(z) == 0;
}

// Names are sorted, so that expectations do not depend on the order in which the archive stores
// them. An archive that cannot be opened gives an empty list.
std::vector<std::string> namesIn(const QString& zipPath) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error);
    if (!z) {
        return names;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        names.emplace_back(zip_get_name(z, zip_uint64_t(i), 0));
    }
    // Closes the archive without writing anything back.
    zip_discard(z);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Packages, UnpackingPlacesPackagesByTheirCatalogue) {
    zvtest::TempDir dir;
    const QString cache = QString::fromStdString(dir.path()) + "/NetMaterial";
    // Effects, transitions and clip animations hold the item's files directly.
    for (const QString& category : {QStringLiteral("effect"), QStringLiteral("Transition"), QStringLiteral("mediaAnimate")}) {
        const QString zip = cache + "/" + category + "/12_Glow/file.zip";
        ASSERT_TRUE(makeZip(zip, {{"config.json", "{}"}}));
        // On success the result is the path of the zip itself, not of the folder it was unpacked
        // to.
        ASSERT_EQ(UnpackUtil::unpackPackage(zip), zip) << category.toStdString();
        EXPECT_TRUE(QFileInfo::exists(cache + "/" + category + "/12_Glow/config.json")) << category.toStdString();
        EXPECT_TRUE(QFileInfo::exists(zip)) << "the zip stays";
    }
    // Every other package holds one top folder named like the item, which lands as the item folder.
    const QString sticker = cache + "/sticker/star/star.zip";
    // Unpacked beside the item folder's own level, star/star.mp4 becomes sticker/star/star.mp4.
    // Unpacking next to the zip, as for effects, would give sticker/star/star/star.mp4.
    ASSERT_TRUE(makeZip(sticker, {{"star/", ""}, {"star/star.mp4", "video"}}));
    ASSERT_EQ(UnpackUtil::unpackPackage(sticker), sticker);
    EXPECT_TRUE(QFileInfo::exists(cache + "/sticker/star/star.mp4"));
}

TEST(Packages, HostileEntriesRefuseTheWholePackage) {
    zvtest::TempDir dir;
    const QString base = QString::fromStdString(dir.path());
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        // Left empty, it makes makeZip add no link.
        std::string link;
        std::string target;
    };
    // Packages of this kind unpack into NetMaterial/sticker, so "../../escaped.txt" would land in
    // the temporary folder itself, where the loop looks for it. Two cases put a harmless ok.txt
    // first: it must not appear either, so a bad entry has to be found before anything is written.
    const std::vector<Case> cases = {
        {"climbs out", {{"ok.txt", "fine"}, {"../../escaped.txt", "bad"}}, {}, {}},
        {"absolute", {{"/tmp/zv-absolute-escape.txt", "bad"}}, {}, {}},
        {"link out of the tree", {{"ok.txt", "fine"}}, "sticker/ln", "/etc"},
    };
    for (const Case& c : cases) {
        const QString zip = base + "/NetMaterial/sticker/evil/evil.zip";
        // All cases share one path, so leftovers of the previous case must go or they could be
        // taken for this one's output.
        QDir(base + "/NetMaterial").removeRecursively();
        ASSERT_TRUE(makeZip(zip, c.entries, c.link, c.target)) << c.name;
        EXPECT_FALSE(UnpackUtil::unpackPackage(zip)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(base + "/escaped.txt")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(base + "/NetMaterial/sticker/ok.txt")) << c.name << ": nothing written";
        // isSymLink looks at the link itself, whereas exists() would follow it to its target.
        EXPECT_FALSE(QFileInfo(base + "/NetMaterial/sticker/ln").isSymLink()) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists("/tmp/zv-absolute-escape.txt"));
}

TEST(Packages, ZippingWritesEntriesUnderTheFolderNameWithProgress) {
    zvtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path()) + "/Project";
    QDir().mkpath(folder + "/sub");
    QFile a(folder + "/a.txt");
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("alpha");
    a.close();
    QFile b(folder + "/sub/b.txt");
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("beta");
    b.close();

    // Collects every reported value, so both the number of steps and their order can be checked.
    std::vector<double> progress;
    ASSERT_TRUE(UnpackUtil::createZipFileWithDirectory(folder, [&](double p) { progress.push_back(p); }));
    EXPECT_EQ(namesIn(folder + ".zip"), (std::vector<std::string>{"Project/a.txt", "Project/sub/b.txt"}))
        << "the folder entry sub is skipped: it has contents";
    // Three steps for two entries: a.txt, sub and sub/b.txt are all counted, though sub gets no
    // entry of its own.
    ASSERT_EQ(progress.size(), 3u);
    // The fraction is worked out in float and then widened, giving about 0.33333334. Plain 1.0 /
    // 3.0 differs from that by far more than EXPECT_DOUBLE_EQ tolerates.
    EXPECT_DOUBLE_EQ(progress[0], double(1.0f / 3.0f));
    EXPECT_DOUBLE_EQ(progress[1], double(2.0f / 3.0f));
    EXPECT_DOUBLE_EQ(progress[2], 1.0);

    // Unpacked again, the files come back whole.
    const QString back = QString::fromStdString(dir.path()) + "/back";
    ASSERT_TRUE(UnpackUtil::unzipFileAtPath(folder + ".zip", back));
    QFile again(back + "/Project/sub/b.txt");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "beta");
}

TEST(Packages, ZippingAnEmptyFolderAndCancelling) {
    zvtest::TempDir dir;
    const QString empty = QString::fromStdString(dir.path()) + "/Empty";
    QDir().mkpath(empty);
    std::vector<double> progress;
    ASSERT_TRUE(UnpackUtil::createZipFileWithDirectory(empty, [&](double p) { progress.push_back(p); }));
    // With nothing inside, the folder itself becomes the only entry, so that unpacking can
    // recreate it, and progress goes to 1.0 in a single step.
    EXPECT_EQ(namesIn(empty + ".zip"), (std::vector<std::string>{"Empty/"}));
    EXPECT_EQ(progress, (std::vector<double>{1.0}));

    const QString folder = QString::fromStdString(dir.path()) + "/Big";
    QDir().mkpath(folder);
    for (int i = 0; i < 5; ++i) {
        QFile f(folder + QString("/f%1.txt").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    ZVProjectManager& project = ZVProjectManager::sharedManager();
    EXPECT_FALSE(UnpackUtil::createZipFileWithDirectory(folder, [&](double p) {
        // Five files report in steps of a fifth: 0.2 passes by, 0.4 sets the flag, and files are
        // still left to add when the archive has to stop.
        if (p > 0.3) {
            project.setIsCancelArchive(true); // the user stops the archive part-way
        }
    }));
    // The flag lives in the shared manager and outlasts this call, so it is cleared before
    // anything else is zipped.
    project.setIsCancelArchive(false);
    EXPECT_FALSE(QFileInfo::exists(folder + ".zip")) << "a cancelled archive leaves no zip";

    EXPECT_FALSE(UnpackUtil::createZipFileWithDirectory(QString::fromStdString(dir.path()) + "/no/such/dir/x"))
        << "a zip that cannot be opened gives NO";
}
