// The text boxes of a text clip: one per piece when the clip is placed (and when a project saved
// without them is read), shown by the clip editor's text page on the preview's text-box layer, moved
// there with the mouse, and what they change is what the export and the saved clip hold.
#include "data/VEVirualVideo.h"
#include "data/ZVCaptionFontScale.h"
#include "data/ZVLanguageManager.h"
#include "data/ZVProjectManager.h"
#include "data/ZVTrackCategoryModel.h"
#include "export/export_test_support.h"
#include "kit/ZVButton.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "preview/EngineViewFactory.h"
#include "preview/ZVVideoContentView.h"
#include "preview/ZVVideoMainView.h"
#include "support/engine_describe.h"
#include "support/file_readback.h"
#include "text/OrbitalTextView.h"
#include "text/ZVAddSubtitleView.h"
#include "text/ZVCropTextView.h"
#include "text/ZVTextBgView.h"
#include "text/ZVTextClipBoxes.h"
#include "text/ZVTextField.h"
#include "text/ZVTextServices.h"
#include "text/ZVVideoSubtitleView.h"
#include "text_export_support.h"
#include "timeline/ZVTrackMaterialView.h"
#include "timeline/ZVTrackUndoManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kTitleCard = QStringLiteral(ZV_TEST_MATERIALS_BUNDLE "/text/title_card/config.json");

// The clip's record and every piece's.
zv::json::Json saved(const ZVTrackMaterialModel& clip) {
    zv::json::Json all = zv::json::Json::array({ZVTrackMaterialModel::jsonMapper().toJson(clip)});
    for (const ZVSubtitleBaseModelPtr& piece : clip.subtitleArray()) {
        zv::json::Json o = piece->toJson();
        const SLIDE_RECT r = piece->rtShow(); // the place the engine shows it at, not the stored form
        o["rtShow"] = {r.left, r.top, r.right, r.bottom};
        all.push_back(o);
    }
    return all;
}

// What differs between two of them, as a patch (empty when byte-identical).
std::string changes(const zv::json::Json& a, const zv::json::Json& b) {
    return a.dump() == b.dump() ? std::string() : zv::json::Json::diff(a, b).dump();
}

std::string saved(const ZVSubtitleBaseModel& piece) {
    const SLIDE_RECT r = piece.rtShow();
    return piece.toJson().dump() + zv::json::Json({r.left, r.top, r.right, r.bottom}).dump();
}

// The project file of a timeline holding `clip` on its text row, and the clip as a new editor reads it.
ZVTrackMaterialModelPtr savedAndRead(const ZVTrackMaterialModelPtr& clip, const QString& path,
                                     QString* text = nullptr) {
    ZVProjectManager writer;
    writer.setAspectRationType(AspectRationType16_9);
    ZVMaterialArrayDic rows;
    rows.insert(QStringLiteral("1"), {clip});
    EXPECT_TRUE(
        writer.saveDocToFile(path, {ZVTrackCategoryModel(TrackTypeMain), ZVTrackCategoryModel(TrackTypeText)}, rows));
    if (text) {
        QFile f(path);
        *text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    ZVProjectManager reader;
    EXPECT_TRUE(reader.openFile(path, AspectRationTypeFromFile)) << reader.lastOpenError().toStdString();
    reader.initProjectData({});
    const auto read = reader.materialArrayDic().value(QStringLiteral("1"));
    return read.empty() ? nullptr : read.front();
}

// A press on `box` at `from` and a drag to `to` (both in the layer's coordinates), as the mouse does.
void dragBox(ZVTextField* box, QPoint from, QPoint to) {
    QWidget* layer = box->parentWidget();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(box->mapFrom(layer, at)), QPointF(layer->mapToGlobal(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(box, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i) {
        send(QEvent::MouseMove, from + (to - from) * i / 4, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

class TextClipBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        ZVTextServices::install();
        ZVLanguageManager::sharedManager().setCurrentLanguageType(ZVLanguageTypeEnglish);
        ZVProjectManager::sharedManager().setAspectRationType(AspectRationType16_9);
        zv::preview::registerEngineViewFactory();
        // Made after the text module is installed, as the main window is.
        hub = std::make_unique<ZVVideoMainView>();
        hub->resize(676, 498);
        hub->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(hub.get()));
        hub->contentView()->createTrackVirualVideo();
        layer = qobject_cast<ZVTextBgView*>(VEMediaManager::shareVirualVideo().textBGView());
        ASSERT_NE(layer, nullptr) << "the preview lays no text-box layer";
        ASSERT_EQ(layer, ZVTextClipBoxes::layer());
        ASSERT_GT(layer->width(), 100);
    }

    // The template `config` placed as a clip of `kind` for 3 s.
    static ZVTrackMaterialModelPtr place(ZVTrackMaterialView& cell, const QString& config,
                                         quint64 kind = MaterialTypeText) {
        auto clip = zvtest::exportClip(kind, config.toStdString(), 0, 0, 3);
        clip->setMediaTotalTime(3);
        cell.addMaterialToVirualVideo(clip);
        return clip;
    }
    // A title card (a dark band and a text) placed on the text row for 3 s.
    static ZVTrackMaterialModelPtr placeTitle(ZVTrackMaterialView& cell) { return place(cell, kTitleCard); }

    // The clip's page opened as a double-click opens it: the caption overlay takes the clip too.
    static void openPage(OrbitalTextView& page, const ZVTrackMaterialModelPtr& clip, ZVTrackMaterialView& cell) {
        zv::NotificationCenter::defaultCenter().postNotification(
            zv::Notification::ShowTextSetsNotification, nullptr,
            {{zv::NotificationKey::materialModel, QVariant::fromValue(clip)},
             {zv::NotificationKey::materialView, QVariant::fromValue(&cell)}});
        page.setMaterialModel(clip, &cell);
    }

    QList<ZVTextField*> boxesOf(const ZVTrackMaterialModel& clip) {
        QList<ZVTextField*> boxes;
        for (const QPointer<ZVTextField>& b : clip.textParamFields()) {
            boxes.append(b.data());
        }
        return boxes;
    }

    QSizeF area() const { return QSizeF(float(layer->width()), float(layer->height())); }

    // A clip as it stands: its records, its saved project and the undo steps so far.
    struct State {
        zv::json::Json records;
        QString file;
        qsizetype steps = 0;
    };
    State stateOf(const ZVTrackMaterialModelPtr& clip, const char* file) {
        State state{saved(*clip), {}, ZVTrackUndoManager::sharedManager().undoArray().size()};
        savedAndRead(clip, QString::fromStdString(dir.file(file)), &state.file);
        return state;
    }
    void expectStill(const State& before, const ZVTrackMaterialModelPtr& clip) {
        const State now = stateOf(clip, "now.zvp");
        EXPECT_EQ(changes(before.records, now.records), "") << "opening and OK changed the clip";
        EXPECT_TRUE(now.file == before.file) << "opening and OK changed the saved project";
        EXPECT_EQ(now.steps, before.steps) << "opening and OK made an undo step";
    }

    // The size, over a picture `frame` points large, the box of a text should show.
    using ShownSize = std::function<QSizeF(const ZVCropTextView& box, QSizeF frame)>;

    // The subtitle `clip` (its piece `text`) opened in its panel as the Text tab opens it, then closed
    // with OK or Cancel: the box over the preview shows the text as large as `shownAs` says (by default
    // its place on the picture), and the place stays as it was.
    void showAndClose(ZVTrackMaterialView& cell, const ZVTrackMaterialModelPtr& clip, ZVSubtitleTextModel& text,
                      bool ok, const ShownSize& shownAs = {}) {
        auto* overlay = dynamic_cast<ZVVideoSubtitleView*>(hub->contentView()->subtitleView());
        ASSERT_TRUE(overlay);
        const QSizeF frame = VEMediaManager::shareVirualVideo().videoFrameSize();
        const SLIDE_RECT place = text.rtShow();
        ZVAddSubtitleView panel;
        panel.resize(700, 560);
        panel.show();
        const QVariantMap info{
            {zv::NotificationKey::materialViewArray, QVariantList{QVariant::fromValue<QObject*>(&cell)}},
            {zv::NotificationKey::subtitleIndex, 0}};
        panel.configure(info);
        zv::NotificationCenter::defaultCenter().postNotification(zv::Notification::AddSubtitleViewShowedNotification,
                                                                 nullptr, info);
        ASSERT_EQ(overlay->editedClip(), clip) << "the preview shows no box for the subtitle";
        ASSERT_EQ(overlay->textViewArray().size(), 1u);
        auto* box = qobject_cast<ZVCropTextView*>(overlay->textViewArray()[0].data());
        ASSERT_TRUE(box);
        // The text over the preview is as large as the picture shows it.
        const QSizeF placed = shownAs ? shownAs(*box, frame)
                                      : QSizeF(frame.width() * (double(place.right) - place.left),
                                               frame.height() * (double(place.bottom) - place.top));
        EXPECT_NEAR(box->clipRect().width(), placed.width(), 4) << "the text is shown at another scale";
        EXPECT_NEAR(box->clipRect().height(), placed.height(), 4) << "the text is shown at another scale";
        QTest::mouseClick(ok ? panel.doneButton() : panel.cancelButton(), Qt::LeftButton);
        const SLIDE_RECT now = text.rtShow();
        EXPECT_TRUE(now.left == place.left && now.top == place.top && now.right == place.right &&
                    now.bottom == place.bottom)
            << "showing moved the subtitle by (" << (now.left - place.left) * frame.width() << ", "
            << (now.top - place.top) * frame.height() << ") and resized it by ("
            << ((now.right - now.left) - (place.right - place.left)) * frame.width() << ", "
            << ((now.bottom - now.top) - (place.bottom - place.top)) * frame.height() << ") points";
    }

    std::unique_ptr<ZVVideoMainView> hub;
    ZVTextBgView* layer = nullptr;
    zvtest::TempDir dir;
};

} // namespace

TEST_F(TextClipBoxes, APlacedTextClipHasABoxPerPieceAndAReadOneGetsThemToo) {
    ZVTrackMaterialView cell;
    const ZVTrackMaterialModelPtr clip = placeTitle(cell);
    const auto& pieces = clip->subtitleArray();
    ASSERT_EQ(pieces.size(), 2u) << "a band and a text";
    const QList<ZVTextField*> boxes = boxesOf(*clip);
    ASSERT_EQ(boxes.size(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(boxes[i]);
        EXPECT_EQ(boxes[i]->piece(), pieces[size_t(i)]);
        EXPECT_EQ(boxes[i]->parentWidget(), layer);
        EXPECT_FALSE(boxes[i]->isVisable()) << "boxes rest until the editor shows them";
        EXPECT_FALSE(boxes[i]->isVisible());
        EXPECT_EQ(boxes[i]->param()->caption(), pieces[size_t(i)]->hCaption()) << "the piece's caption, not a second";
        EXPECT_EQ(boxes[i]->frameRect(), ZVTextClipBoxes::frameOf(*boxes[i]->param(), area()));
    }
    EXPECT_TRUE(boxes[0]->param()->imageaddress() == pieces[0]->filePath()) << "the band shows its picture";
    EXPECT_EQ(boxes[1]->param()->textContent(), QStringLiteral("My Movie"));

    // A clip read from a project saved before boxes existed gets its own when it is placed.
    const ZVTrackMaterialModelPtr read = savedAndRead(clip, QString::fromStdString(dir.file("first.zvp")));
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->textParamFields().isEmpty());
    ZVTrackMaterialView readCell;
    readCell.addMaterialToVirualVideo(read);
    const QList<ZVTextField*> readBoxes = boxesOf(*read);
    ASSERT_EQ(readBoxes.size(), 2);
    EXPECT_EQ(readBoxes[0]->piece(), read->subtitleArray()[0]);
    EXPECT_NE(readBoxes[0], boxes[0]);

    // Placing again (an undo, a redo) keeps the boxes of the same pieces; other clips get none.
    cell.addMaterialToVirualVideo(clip);
    EXPECT_EQ(boxesOf(*clip), boxes);
    auto subtitle = zvtest::exportClip(MaterialTypeSubtitle, "", 0, 0, 3);
    ZVTextClipBoxes::makeBoxes(subtitle);
    EXPECT_TRUE(subtitle->textParamFields().isEmpty());
}

TEST_F(TextClipBoxes, TheEditorShowsTheBoxesAndOpeningAndClosingChangesNothing) {
    ZVTrackMaterialView cell;
    const ZVTrackMaterialModelPtr clip = placeTitle(cell);
    const State before = stateOf(clip, "before.zvp");
    OrbitalTextView page;
    page.resize(600, 500);
    auto& center = zv::NotificationCenter::defaultCenter();
    openPage(page, clip, cell);
    ASSERT_TRUE(ZVVideoSubtitleView::recordsStepsOf(clip)) << "the caption overlay does not edit the clip";
    const QList<ZVTextField*> boxes = boxesOf(*clip);
    ASSERT_EQ(boxes.size(), 2);
    // The band is shown on the layer; the selected text is the edited box, which the caption overlay
    // edits in place.
    EXPECT_TRUE(boxes[0]->isVisable());
    EXPECT_TRUE(boxes[0]->isVisible());
    EXPECT_FALSE(boxes[0]->isShowBorder());
    EXPECT_TRUE(boxes[1]->isShowBorder());
    EXPECT_FALSE(boxes[1]->isVisible());
    EXPECT_EQ(layer->editTextField(), boxes[1]);
    EXPECT_EQ(page.param(), boxes[1]->param());
    // The band's box on the caption overlay steps aside for the text-box layer's.
    auto* overlay = dynamic_cast<ZVVideoSubtitleView*>(hub->contentView()->subtitleView());
    ASSERT_TRUE(overlay);
    ASSERT_EQ(overlay->textViewArray().size(), 2u);
    EXPECT_FALSE(overlay->textViewArray()[0]->isVisible());
    EXPECT_TRUE(overlay->textViewArray()[1]->isVisible());
    // The layer takes the mouse on its shown box only.
    EXPECT_FALSE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(layer->mask().contains(boxes[0]->geometry().topLeft() + QPoint(25, 12)));
    EXPECT_FALSE(layer->mask().contains(QPoint(2, 2)));
    // The overlay's text lies over the band and keeps its clicks; the rest of the overlay lets them
    // through to the layer beneath it.
    const QWidget* textBox = overlay->textViewArray()[1];
    const QWidget* host = layer->parentWidget();
    EXPECT_LT(host->children().indexOf(layer), host->children().indexOf(overlay)) << "the layer is not under the text";
    EXPECT_TRUE(overlay->mask().contains(textBox->geometry().center()));
    EXPECT_FALSE(overlay->mask().contains(
        overlay->mapFrom(host, layer->mapTo(host, boxes[0]->geometry().topLeft() + QPoint(25, 12)))));

    page.doneParameters();
    center.postNotification(zv::Notification::EditVideoDoneNotification);
    expectStill(before, clip);
    EXPECT_FALSE(boxes[0]->isVisible());
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a layer with no box takes no click";
    EXPECT_TRUE(overlay->mask().isEmpty()) << "the overlay takes its clicks again";
    for (const ZVSubtitleBaseModelPtr& piece : clip->subtitleArray()) {
        EXPECT_NE(piece->hCaption(), nullptr);
    }
}

// Every template of the catalogue, as a text and as a title, at a picture of two sizes: the first
// opening of its page and OK leave the clip, its saved project and the undo stack as placed.
TEST_F(TextClipBoxes, EveryTemplateOpenedAndClosedWithOkStaysAsPlaced) {
    const QDir catalogue(QStringLiteral(ZV_TEST_MATERIALS_BUNDLE "/text"));
    QStringList templates;
    for (const QString& item : catalogue.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFile::exists(catalogue.filePath(item + QStringLiteral("/config.json")))) {
            templates << item;
        }
    }
    ASSERT_GE(templates.size(), 8) << "the catalogue offers fewer templates than it did";
    auto& center = zv::NotificationCenter::defaultCenter();
    auto* overlay = dynamic_cast<ZVVideoSubtitleView*>(hub->contentView()->subtitleView());
    ASSERT_TRUE(overlay);
    // The preview's picture at the test's own size, then larger and of odd proportions.
    for (const QSize window : {QSize(676, 498), QSize(1127, 751)}) {
        hub->resize(window);
        QApplication::processEvents();
        const QSizeF frame = VEMediaManager::shareVirualVideo().videoFrameSize();
        ASSERT_EQ(frame, QSizeF(overlay->size())) << "the caption boxes lie over a picture of another size";
        for (const quint64 kind : {quint64(MaterialTypeText), quint64(MaterialTypeTitle)}) {
            for (const QString& item : templates) {
                SCOPED_TRACE((item + QStringLiteral(" as %1 at %2x%3").arg(kind).arg(frame.width()).arg(frame.height()))
                                 .toStdString());
                ZVTrackMaterialView cell;
                const ZVTrackMaterialModelPtr clip =
                    place(cell, catalogue.filePath(item + QStringLiteral("/config.json")), kind);
                ASSERT_FALSE(clip->subtitleArray().empty());
                const State placed = stateOf(clip, "placed.zvp");
                OrbitalTextView page;
                page.resize(600, 500);
                openPage(page, clip, cell);
                ASSERT_TRUE(ZVVideoSubtitleView::recordsStepsOf(clip));
                page.doneParameters();
                center.postNotification(zv::Notification::EditVideoDoneNotification);
                expectStill(placed, clip);
                // The text keeps the template's share of the picture: its font follows the picture's size.
                auto text = std::dynamic_pointer_cast<ZVSubtitleTextModel>(clip->subtitleArray().back());
                ASSERT_TRUE(text);
                const SLIDE_RECT r = text->rtShow();
                EXPECT_NEAR(double(r.bottom) - r.top, 0.14, 0.01)
                    << "the text is not as tall as the template's box says";
                EXPECT_NEAR(text->fontSize() * text->heightPercentage() / ZVCaptionFontScale::kFrameLines, 0.14, 0.01)
                    << "the font size is not kept at the picture's own scale";
                cell.removeMaterialOfVirualVideo();
            }
        }
    }
}

TEST_F(TextClipBoxes, ABoxMovedOnTheLayerIsWhatTheExportAndTheSavedClipShowAndCancelPutsItBack) {
    ZVTrackMaterialView cell;
    const ZVTrackMaterialModelPtr clip = placeTitle(cell);
    const ZVSubtitleBaseModelPtr band = clip->subtitleArray()[0];
    const SLIDE_RECT placed = band->rtShow();
    const std::string textBefore = saved(*clip->subtitleArray()[1]);
    const zv::json::Json before = saved(*clip);
    OrbitalTextView page;
    page.resize(600, 500);

    // Moved, then Cancel: the band is back exactly, in the record and in the engine.
    page.setMaterialModel(clip, &cell);
    ZVTextField* box = boxesOf(*clip)[0];
    const QPoint from = box->geometry().center();
    const int down = int(layer->height() * 0.2);
    dragBox(box, from, from + QPoint(0, down));
    EXPECT_NEAR(box->frameRect().center().y(), from.y() + down, 1.5) << "the box did not follow the mouse";
    EXPECT_EQ(layer->editTextField(), box);
    page.cancelParameters(clip, nullptr, nullptr);
    EXPECT_EQ(changes(before, saved(*clip)), "") << "Cancel did not put the band back";
    const auto captions = zvtest::describeVirtualVideo(VEMediaManager::shareVirualVideo().hVirualVideo())["captions"];
    ASSERT_FALSE(captions.empty());

    // Moved, then OK: the band's piece takes the place.
    page.setMaterialModel(clip, &cell);
    box = boxesOf(*clip)[0];
    dragBox(box, box->geometry().center(), box->geometry().center() + QPoint(0, down));
    EXPECT_EQ(page.param(), box->param()) << "the pressed box is the page's";
    EXPECT_EQ(page.doneText(), QStringLiteral("My Movie")) << "OK would name the clip after the band";
    page.doneParameters();
    const SLIDE_RECT moved = band->rtShow();
    EXPECT_NEAR(moved.top - placed.top, 0.2, 0.01);
    EXPECT_NEAR(moved.bottom - placed.bottom, 0.2, 0.01);
    EXPECT_FLOAT_EQ(moved.left, placed.left);
    EXPECT_FLOAT_EQ(moved.right, placed.right);
    EXPECT_EQ(saved(*clip->subtitleArray()[1]), textBefore) << "the text was not moved";

    // The saved clip, read back and placed, holds the new place; its new box shows it there.
    const ZVTrackMaterialModelPtr read = savedAndRead(clip, QString::fromStdString(dir.file("moved.zvp")));
    ASSERT_TRUE(read);
    ZVTrackMaterialView readCell;
    readCell.addMaterialToVirualVideo(read);
    ASSERT_EQ(read->subtitleArray().size(), 2u);
    EXPECT_FLOAT_EQ(read->subtitleArray()[0]->rtShow().top, moved.top);
    EXPECT_NEAR(boxesOf(*read)[0]->frameRect().top(), moved.top * layer->height(), 1);

    // The export draws the dark band where the box left it, over a blue picture.
    ASSERT_TRUE(zvtest::ExportMedia::shared().ok);
    auto photo = zvtest::exportClip(MaterialTypePhoto, zvtest::ExportMedia::shared().picture, 0, 0, 3);
    QString written;
    ASSERT_TRUE(
        zvtest::exportSmallVideo({{0, {photo}}, {3, {clip}}}, QString::fromStdString(dir.file("band.mp4")), &written));
    zvtest::Rgb frame;
    ASSERT_TRUE(zvtest::frameAt(written.toStdString(), 1.5, frame));
    auto darkRows = [&](double top, double bottom) {
        int dark = 0;
        for (int y = int(top * 180) + 3; y < int(bottom * 180) - 3; ++y) {
            for (int x = 60; x < 260; ++x) {
                const uint8_t* p = frame.at(x, y);
                dark += p[0] < 80 && p[1] < 80 && p[2] < 80 ? 1 : 0;
            }
        }
        return dark;
    };
    EXPECT_GT(darkRows(placed.bottom, moved.bottom), 2000) << "no band where the box was moved to";
    EXPECT_LT(darkRows(placed.top, moved.top), 200) << "the band is still where it was";
}

// A new subtitle, made as the Text tab's Insert makes it, at either preview size; then its panel opened
// and closed with OK or Cancel, at the size it was made at and after the window was resized: showing
// it leaves its place, its font size, the saved project and the undo stack as made, and its box over
// the preview shows the text at the picture's scale.
TEST_F(TextClipBoxes, ANewSubtitleShownAtEitherSizeAndClosedStaysAsMade) {
    const QSize sizes[] = {QSize(676, 498), QSize(1127, 751)};
    for (const QSize made : sizes) {
        hub->resize(made);
        QApplication::processEvents();
        ZVTrackMaterialView cell;
        auto clip = std::make_shared<ZVTrackMaterialModel>();
        clip->setMaterialType(MaterialTypeSubtitle);
        clip->setMediaTotalTime(5);
        clip->setMediaRightTime(5);
        const std::shared_ptr<ZVSubtitleTextModel> piece = ZVTextServices::defaultSubtitlePiece();
        ASSERT_TRUE(piece);
        clip->setName(piece->textContent());
        clip->setSubtitleDocArray(std::vector<ZVSubtitleBaseModelPtr>{piece});
        cell.addMaterialToVirualVideo(clip);
        ASSERT_EQ(clip->subtitleArray().size(), 1u);
        auto text = std::dynamic_pointer_cast<ZVSubtitleTextModel>(clip->subtitleArray().front());
        ASSERT_TRUE(text);
        const SLIDE_RECT place = text->rtShow();
        const double fontSize = text->fontSize();
        const State before = stateOf(clip, "made.zvp");
        for (const QSize shown : {made, made == sizes[0] ? sizes[1] : sizes[0], made}) {
            hub->resize(shown);
            QApplication::processEvents();
            for (const bool ok : {true, false}) {
                SCOPED_TRACE(QStringLiteral("made at %1x%2, shown at %3x%4, closed with %5")
                                 .arg(made.width())
                                 .arg(made.height())
                                 .arg(shown.width())
                                 .arg(shown.height())
                                 .arg(ok ? QStringLiteral("OK") : QStringLiteral("Cancel"))
                                 .toStdString());
                showAndClose(cell, clip, *text, ok);
                EXPECT_EQ(text->fontSize(), fontSize) << "showing changed the font size";
                const State after = stateOf(clip, "shown.zvp");
                EXPECT_TRUE(after.file == before.file) << "showing changed the saved project";
                EXPECT_EQ(after.steps, before.steps) << "showing made an undo step";
            }
        }
        cell.removeMaterialOfVirualVideo();
    }
}

// A subtitle of a project saved while font sizes were preview points (the file has no mark of their
// scale): opened, it takes the size its box gives and shows its text at either preview size as it
// looked over the preview it was typed at; showing it changes nothing, and saving it marks the file.
TEST_F(TextClipBoxes, ASubtitleOfAnOlderProjectIsShownAsItsBoxAndSavedMarked) {
    // A caption typed over a 360-line preview at 30 points: its box a tenth of the picture tall.
    const QString path = QString::fromStdString(dir.file("older.zvp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"AspectRation": 1, "TimeLine": [{"LineType": 0, "LineIndex": 0, "MaterialList": []},
        {"LineType": 9, "LineIndex": 0, "MaterialList": [{"FilePath": "", "strDisplayText": "Older caption",
         "EndCutTime": 5000000, "TotalTime": 5000000,
         "TextParam": [{"TextType": 0, "Text": "Older caption", "FontSize": 30, "TextColor": 16777215,
                        "rcTextPos": {"Left": 0.3, "Right": 0.7, "Top": 0.8, "Bottom": 0.9}}]}]}]})");
    file.close();
    const qsizetype steps = ZVTrackUndoManager::sharedManager().undoArray().size();
    ZVProjectManager reader;
    ASSERT_TRUE(reader.openFile(path, AspectRationTypeFromFile)) << reader.lastOpenError().toStdString();
    reader.initProjectData({});
    ZVTrackMaterialModelPtr clip;
    for (const auto& row : reader.materialArrayDic()) {
        for (const auto& c : row) {
            if (c->subtitleDocArray() && !c->subtitleDocArray()->empty()) {
                clip = c;
            }
        }
    }
    ASSERT_TRUE(clip) << "the file's subtitle was not read";
    ZVTrackMaterialView cell;
    cell.addMaterialToVirualVideo(clip);
    ASSERT_EQ(clip->subtitleArray().size(), 1u);
    auto text = std::dynamic_pointer_cast<ZVSubtitleTextModel>(clip->subtitleArray().front());
    ASSERT_TRUE(text);
    // 30 points over 360 lines are 90 of 1080; a text 1.2 times its size tall fills a tenth of them.
    EXPECT_NEAR(text->fontSize(), 90, 1) << "the size is not the one its box shows";
    const double fontSize = text->fontSize();
    const State before = stateOf(clip, "opened.zvp");
    EXPECT_EQ(before.steps, steps) << "opening made an undo step";
    for (const QSize shown : {QSize(676, 498), QSize(1127, 751)}) {
        hub->resize(shown);
        QApplication::processEvents();
        SCOPED_TRACE(QStringLiteral("shown at %1x%2").arg(shown.width()).arg(shown.height()).toStdString());
        // As the 30 points looked over the 360-line preview: at 30 points of every 360 lines.
        showAndClose(cell, clip, *text, true, [](const ZVCropTextView& box, QSizeF frame) {
            return QSizeF(box.richTextView()->textSizeAt(30 * frame.height() / 360));
        });
        EXPECT_EQ(text->fontSize(), fontSize) << "showing changed the font size";
        const State after = stateOf(clip, "shown.zvp");
        EXPECT_TRUE(after.file == before.file) << "showing changed the saved project";
        EXPECT_EQ(after.steps, before.steps) << "showing made an undo step";
    }
    const auto written = ZVProjectModel::fromJsonText(before.file.toUtf8());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->CaptionFontLines.value_or(0), 1080u) << "the saved file does not mark its scale";
    cell.removeMaterialOfVirualVideo();
}
