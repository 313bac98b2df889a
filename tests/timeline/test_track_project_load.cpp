// A read project loaded onto the timeline: rows, cells and engine objects as the file says, the
// undo stacks empty, and records, cells and engine in agreement.
#include "timeline_test_support.h"

#include "data/VEMediaHelper.h"
#include "data/ZVFileManager.h"
#include "data/ZVProjectManager.h"
#include "fixtures/media_fixtures.h"
#include "platform/Paths.h"
#include "support/test_paths.h"
#include "timeline/ZVTrackTransitionView.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tltest;

namespace {

// The project manager writes drafts and reads the material cache: keep both private.
const bool kPrivateTree = usePrivateCacheAndConfig();

// Rows as the reader builds them: below each type's rows the spare row an add would want.
std::vector<ZVTrackCategoryModel> rowsOfFile() {
    std::vector<ZVTrackCategoryModel> out;
    for (quint64 t : {0, 1, 1, 3, 6, 7}) {
        out.emplace_back(t);
    }
    return out;
}

class ProjectLoad : public ::testing::Test, public TimelineFixture {
protected:
    ZVTrackMaterialModelPtr media(const std::string& path, quint64 kind, double start, double seconds) {
        ZVTrackMaterialModelPtr m = VEMediaHelper::getLocalMediaInfo(QString::fromStdString(path));
        m->setMaterialType(kind);
        m->setMediaOriginTime(start);
        m->setMediaLeftTime(0);
        m->setMediaRightTime(seconds);
        m->setMediaTotalTime(seconds);
        return m;
    }
    // Writes the project, reads it back as opening does and loads it onto the timeline.
    void saveReadAndLoad(const std::vector<ZVTrackCategoryModel>& rows, const ZVMaterialArrayDic& clips) {
        const QString file = QString::fromStdString(dir.file("p.zvp"));
        ASSERT_TRUE(pm.saveDocToFile(file, rows, clips));
        ASSERT_TRUE(pm.openFile(file, AspectRationTypeFromFile)) << pm.lastOpenError().toStdString();
        pm.initProjectData([](double) {});
        // The caller takes the previous project off the engine before a load.
        for (const auto& cells : *content->materialViewDic()) {
            for (ZVTrackMaterialView* cell : cells) {
                cell->removeMaterialOfVirualVideo();
            }
        }
        content->refreshUIWithCategoryArray(QList<ZVTrackCategoryModel>(pm.categoryArray().begin(), pm.categoryArray().end()),
                                            pm.materialArrayDic());
    }
    zvtest::TempDir dir;
    ZVProjectManager pm;
};

TEST_F(ProjectLoad, ClipsRowsAndTransitionsAreTheFilesAndUndoIsEmpty) {
    const std::string red = dir.file("red.png");
    const std::string blue = dir.file("blue.png");
    ASSERT_TRUE(zvtest::makeColorImage(red, "red", 320, 240));
    ASSERT_TRUE(zvtest::makeColorImage(blue, "blue", 320, 240));
    ZVTrackContent& c = *content;

    // An earlier edit leaves a record that names a clip of the previous project.
    c.addMaterialViewWithSeekTime(media(red, MaterialTypePhoto, 0, 1), 0);
    ASSERT_FALSE(ZVTrackUndoManager::sharedManager().undoArray().isEmpty());
    const qint64 idsBefore = c.indexValueArray().size();

    // Main-track clips go end to end from 0 whatever starts the file gave; the picture in picture
    // keeps its 12 s; clip 0 carries a 2-second transition.
    ZVMaterialArrayDic clips;
    clips.insert(QStringLiteral("0"), {media(red, MaterialTypePhoto, 5, 1), media(blue, MaterialTypePhoto, 6, 2),
                                       media(red, MaterialTypePhoto, 9, 1.5)});
    clips.insert(QStringLiteral("1"), {media(blue, MaterialTypePIPPhoto, 12, 2)});
    auto transition = std::make_shared<ZVTrackMaterialModel>();
    transition->setMaterialType(MaterialTypeTransition);
    // Project files name transitions inside the downloaded-material cache.
    const QString cached = ZVFileManager::sharedManager().netMaterialPath() + QStringLiteral("/transition/dissolve");
    QDir().mkpath(cached);
    QFile::copy(zv::Paths::resourcePath(QStringLiteral("transitions/dissolve/config.json")),
                cached + QStringLiteral("/config.json"));
    transition->setFilePath(cached + QStringLiteral("/config.json"));
    transition->setMediaRightTime(2);
    clips[QStringLiteral("0")][0]->setTransitionModel(transition);
    saveReadAndLoad(rowsOfFile(), clips);

    // Rows and clips as read.
    std::vector<quint64> readRows;
    for (const auto& r : pm.categoryArray()) {
        readRows.push_back(r.trackType());
    }
    EXPECT_EQ(rowTypes(c), readRows);
    for (auto it = pm.materialArrayDic().cbegin(); it != pm.materialArrayDic().cend(); ++it) {
        const ZVTrackMaterialViewArray cells = c.materialViewDic()->value(it.key());
        ASSERT_EQ(static_cast<size_t>(cells.size()), it.value().size()) << "row " << it.key().toStdString();
        for (size_t i = 0; i < it.value().size(); ++i) {
            EXPECT_EQ(cells[static_cast<qsizetype>(i)]->materialModel(), it.value()[i]);
        }
    }
    const auto main = c.materialViewsOfTrack(0);
    ASSERT_EQ(main.size(), 3);
    const double starts[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(main[i]->materialModel()->mediaOriginTime(), starts[i]);
        EXPECT_GE(main[i]->materialModel()->indexValue(), idsBefore) << "ids continue the running count";
    }
    ASSERT_EQ(c.materialViewsOfTrack(1).size(), 1);
    EXPECT_DOUBLE_EQ(c.materialViewsOfTrack(1)[0]->materialModel()->mediaOriginTime(), 12);
    EXPECT_DOUBLE_EQ(c.maxSeekTime(), 14);

    // The transition is on its junction, centred, with the file's length.
    ASSERT_TRUE(main[0]->materialModel()->transitionModel());
    EXPECT_DOUBLE_EQ(main[0]->materialModel()->transitionModel()->mediaRightTime(), 2);
    auto* marker = c.transitionViewDic().value(QStringLiteral("0"));
    ASSERT_NE(marker, nullptr);
    EXPECT_DOUBLE_EQ(marker->frame().center().x(), 1 * c.secondWidth());
    EXPECT_EQ(c.transitionViewDic().size(), 1);

    EXPECT_TRUE(ZVTrackUndoManager::sharedManager().undoArray().isEmpty());
    EXPECT_TRUE(ZVTrackUndoManager::sharedManager().redoArray().isEmpty());
    EXPECT_TRUE(c.registersUndo()) << "edits after the load register again";
    EXPECT_CONSISTENT();

    // The same project loaded again replaces everything, still with nothing to undo.
    saveReadAndLoad(rowsOfFile(), clips);
    EXPECT_EQ(c.materialViewsOfTrack(0).size(), 3);
    EXPECT_TRUE(ZVTrackUndoManager::sharedManager().undoArray().isEmpty());
    EXPECT_CONSISTENT();
}

TEST_F(ProjectLoad, AnEmptyProjectLeavesItsRowsAndAnEmptyTimeline) {
    ZVTrackContent& c = *content;
    c.addMaterialViewWithSeekTime(clip(MaterialTypePIPPhoto, 3), 2);
    c.setSeekTime(4);
    saveReadAndLoad(rowsOfFile(), {});
    EXPECT_FALSE(c.dataSourceArray().isEmpty());
    EXPECT_EQ(c.dataSourceArray().size(), c.contentItemArray().size());
    for (const auto& cells : *c.materialViewDic()) {
        EXPECT_TRUE(cells.isEmpty());
    }
    EXPECT_EQ(c.maxSeekTime(), 0);
    EXPECT_EQ(c.seekTime(), 0);
    EXPECT_TRUE(ZVTrackUndoManager::sharedManager().undoArray().isEmpty());
    EXPECT_CONSISTENT();

    // No rows at all: the default rows.
    c.refreshUIWithCategoryArray({}, {});
    EXPECT_EQ(rowTypes(c), (std::vector<quint64>{0, 1, 3, 6, 7}));
    EXPECT_CONSISTENT();
}

} // namespace
