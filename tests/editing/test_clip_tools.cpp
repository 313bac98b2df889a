// The crop rectangle and the crop, zoom and mosaic panels: the rectangle's geometry through its real
// mouse handling, and each panel wired to the preview hub and the timeline as the main window wires
// them, on real media, judged by the records, the engine and exported frames.
#include "data/ZVLanguageManager.h"
#include "editing/ZVCropBoxView.h"
#include "editing/ZVMosaicView.h"
#include "editing/ZVTailorView.h"
#include "editing_test_support.h"
#include "kit/ZVButton.h"
#include "kit/ZVFlippedImageView.h"
#include "preview/ZVVideoMainView.h"
#include "rdve_diag.h"
#include "support/engine_clips.h"
#include "support/file_readback.h"
#include "support/hang_bound.h"

#include <QCheckBox>

#include <cmath>

using namespace edtest;

namespace {

// ---- The rectangle ----

struct BoxRecorder : ZVCropBoxViewDelegate {
    // Counts the callbacks of each kind and keeps the rectangle of the latest one, whichever kind
    // it was, so after a full gesture `last` is what the release reported.
    int downs = 0, drags = 0, ups = 0;
    QRectF last;
    void zv_cropBoxViewMouseDown(ZVCropBoxView*, const QRectF& r) override { ++downs, last = r; }
    void zv_cropBoxViewMouseDragged(ZVCropBoxView*, const QRectF& r) override { ++drags, last = r; }
    void zv_cropBoxViewMouseUp(ZVCropBoxView*, const QRectF& r) override { ++ups, last = r; }
};

// A shown picture widget with one crop box on it and a recorder attached. The box is a Qt child of
// `picture`, which deletes it, so nothing here does.
struct BoxOnPicture {
    QWidget picture;
    ZVCropBoxView* box;
    BoxRecorder recorder;
    // The delegate is attached last, so a fit caused by the ratio or the lock during setup is not
    // counted. Tests can then read the counters as the result of their own gestures alone.
    BoxOnPicture(QSize size, const QRectF& rect, bool freedom, double ratio) {
        picture.resize(size);
        box = new ZVCropBoxView(&picture);
        box->setClipRect(rect);
        box->setAspectRatio(ratio);
        box->setFreedom(freedom);
        box->setMDelegate(&recorder);
        picture.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&picture));
    }
    // A press, a drag by `by` and a release, through the box's mouse handlers (picture coordinates).
    void drag(QPointF from, QPointF by) {
        // The press point is converted once, before the press. One move then carries the whole
        // offset, so the box does not get the chance to shift between steps; `dragBox` below is
        // the stepped variant.
        const QPoint at = box->mapFrom(&picture, from.toPoint());
        QTest::mousePress(box, Qt::LeftButton, {}, at);
        // A move has no button of its own, only the buttons held down, hence NoButton followed by
        // LeftButton. Building the event by hand also keeps the offset fractional, while the
        // release is rounded to whole pixels.
        QMouseEvent move(QEvent::MouseMove, QPointF(at) + by, box->mapToGlobal(QPointF(at) + by), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(box, &move);
        QTest::mouseRelease(box, Qt::LeftButton, {}, (QPointF(at) + by).toPoint());
    }
};

// Compares side by side with a small tolerance, because ratio arithmetic rarely gives exact
// doubles. The streamed name tells which side failed.
void expectRect(const QRectF& got, const QRectF& want) {
    EXPECT_NEAR(got.x(), want.x(), 1e-4) << "x";
    EXPECT_NEAR(got.y(), want.y(), 1e-4) << "y";
    EXPECT_NEAR(got.width(), want.width(), 1e-4) << "width";
    EXPECT_NEAR(got.height(), want.height(), 1e-4) << "height";
}

TEST(CropBox, ZonesAreFoundInOrderLeftHandlesFirstInsideLast) {
    // With a 200 x 100 box the edges lie at x 4 and 204, y 4 and 104. The left handle therefore
    // reaches x = 16 but not 16.5. In the 16 x 16 case the point is the centre, 8 away from every
    // edge, so several handles claim it and the search order decides: bottom-left comes before
    // left and top-left. The point (60, 1) is above the top edge and far from its handle at x =
    // 104, so it hits nothing.
    struct Case {
        QSizeF box;
        QPointF at; // in the box's own coordinates (the rectangle runs from 4 to size + 4)
        unsigned zone;
    } cases[] = {
        {{200, 100}, {4 + 12, 54}, CropBoxZoneLeft}, // 12 points inside the left edge, mid-height
        {{200, 100}, {4 + 12.5, 54}, CropBoxZoneInside},
        {{16, 16}, {12, 12}, CropBoxZoneBottomLeft}, // on a small box the left handles win
        {{200, 100}, {104, 4}, CropBoxZoneTop},
        {{200, 100}, {204, 104}, CropBoxZoneBottomRight},
        {{200, 100}, {104, 104}, CropBoxZoneBottom},
        {{200, 100}, {204, 4}, CropBoxZoneTopRight},
        {{200, 100}, {2, 2}, CropBoxZoneTopLeft},
        {{200, 100}, {60, 1}, CropBoxZoneNone},
    };
    QWidget picture;
    picture.resize(400, 300);
    for (const Case& c : cases) {
        // A new box per case keeps one case's geometry out of the next. It is destroyed before its
        // parent, and the hit test needs no shown window.
        ZVCropBoxView box(&picture);
        box.setClipRect(QRectF(QPointF(20, 20), c.box));
        EXPECT_EQ(box.zoneAt(c.at), c.zone)
            << c.box.width() << "x" << c.box.height() << " at " << c.at.x() << "," << c.at.y();
    }
}

// The horizontal movement decides: the width becomes 160 - 32 = 128 and the height 128 x 9 / 16 =
// 72. The bottom-right corner stays at (260, 190), which puts the top at 190 - 72 = 118. The 5
// points of vertical movement have no effect.
TEST(CropBox, LockedCornerDragKeepsTheRatioAndTheOppositeCorner) {
    BoxOnPicture p({400, 300}, {100, 100, 160, 90}, false, 16.0 / 9);
    p.drag({100, 100}, {32, 5}); // the top-left handle
    expectRect(p.box->clipRect(), {132, 118, 128, 72});
    EXPECT_EQ(p.recorder.downs, 1);
    EXPECT_GE(p.recorder.drags, 1);
    EXPECT_EQ(p.recorder.ups, 2) << "the fit at the press, then the release";
    // The last callback is the release, so the delegate ends up with the same rectangle the box
    // holds.
    expectRect(p.recorder.last, p.box->clipRect());
}

TEST(CropBox, HandlesStopAtThePictureEdges) {
    // Locked right-middle past the right edge: the edge stops there, the height grows by the width's
    // change over the ratio, centred, and a top that would leave the picture is pinned at 0.
    BoxOnPicture right({400, 300}, {200, 10, 160, 90}, false, 16.0 / 9);
    // The right edge stops at 400, so the width grows by 40, not 100. The height grows by 40 / (16
    // / 9) = 22.5 to 112.5. Centring would put the top at 10 - 11.25 = -1.25, so it becomes 0 and
    // the height is kept.
    right.drag({360, 55}, {100, 0});
    expectRect(right.box->clipRect(), {200, 0, 200, 90 + 40 / (16.0 / 9)});

    // A free top-right corner dragged right stops at the picture's width.
    BoxOnPicture corner({400, 300}, {200, 100, 100, 50}, true, 2);
    // The width stops at 400 - 200 = 200 while the top still follows the pointer by 20, from 100
    // to 80. The ratio of 2 is ignored because the box is free.
    corner.drag({300, 100}, {300, -20});
    expectRect(corner.box->clipRect(), {200, 80, 200, 70});

    // A free box moved beyond the bottom-right corner ends flush with it.
    BoxOnPicture moved({400, 300}, {50, 50, 100, 80}, true, 0);
    // A move keeps the size: the origin is held at 400 - 100 = 300 and 300 - 80 = 220.
    moved.drag({100, 90}, {900, 900});
    expectRect(moved.box->clipRect(), {300, 220, 100, 80});

    // No handle takes a side below 16.
    BoxOnPicture shrunk({400, 300}, {50, 50, 100, 80}, true, 0);
    // The bottom-right handle is pulled far past the opposite corner. The box neither flips nor
    // moves: the top-left stays at (50, 50) and both sides stop at 16.
    shrunk.drag({150, 130}, {-500, -500});
    expectRect(shrunk.box->clipRect(), {50, 50, 16, 16});
}

// Fitting shrinks the longer side and keeps the top-left: 200 x 50 at ratio 1 becomes 50 x 50, and
// the delegate hears of it as one mouse-up. A ratio of 0 means none is set, so locking changes
// nothing and reports nothing.
TEST(CropBox, LockingFitsTheRatioOnlyWhenOneIsSet) {
    BoxOnPicture p({400, 300}, {10, 20, 200, 50}, true, 1);
    p.box->setFreedom(false);
    expectRect(p.box->clipRect(), {10, 20, 50, 50});
    EXPECT_EQ(p.recorder.ups, 1);

    BoxOnPicture unset({400, 300}, {10, 20, 200, 50}, true, 0);
    unset.box->setFreedom(false);
    expectRect(unset.box->clipRect(), {10, 20, 200, 50});
    EXPECT_EQ(unset.recorder.ups, 0);
}

TEST(CropBox, ALockedBoxWithoutARatioKeepsItsShapeAndAnEmptyBoxIsLeftAlone) {
    // Locked but never given a ratio: the first press takes the shape the box has.
    BoxOnPicture p({400, 300}, {10, 10, 120, 60}, false, 0);
    // The shape taken at the press is 120 / 60 = 2. Pulling 30 to the right gives a width of 150
    // and so a height of 75; the 100 points downwards are overridden by the ratio.
    p.drag({130, 70}, {30, 100}); // the bottom-right handle
    expectRect(p.box->clipRect(), {10, 10, 150, 75});

    // An empty box has no shape to take, as 0 / 0 is not a number, and a ratio made from it would
    // spread into the rectangle. The handlers are called directly, without a release, so a
    // mouse-up counted here could come only from a fit.
    BoxOnPicture empty({400, 300}, {10, 10, 0, 0}, false, 0);
    empty.box->pressAt({10, 10});
    empty.box->dragTo({40, 40});
    const QRectF r = empty.box->clipRect();
    EXPECT_TRUE(std::isfinite(r.width()) && std::isfinite(r.height()));
    EXPECT_EQ(empty.recorder.ups, 0) << "no fit on an empty box";
}

// The press still reaches the delegate, but neither the drag nor the release does, and the
// rectangle stays where it was.
TEST(CropBox, AnUnselectedBoxReportsPressesButIgnoresDrags) {
    BoxOnPicture p({400, 300}, {50, 50, 100, 80}, true, 0);
    p.box->setIsSeleted(false);
    p.drag({100, 90}, {40, 40});
    EXPECT_EQ(p.recorder.downs, 1);
    EXPECT_EQ(p.recorder.drags, 0);
    EXPECT_EQ(p.recorder.ups, 0);
    expectRect(p.box->clipRect(), {50, 50, 100, 80});
}

TEST(ClipFramePanel, TheStillFrameIsTakenAtTheCutInPlusTheClipTimeAtItsSpeed) {
    // `left`, `t` and `total` are seconds and `us` is microseconds. The speed scales the clip time
    // alone: scaling the cut-in too would give (1 + 3) x 2 = 8 s in the first case instead of 7.
    struct Case {
        double left, t, speed, total;
        qint64 us;
    } cases[] = {
        {1, 3, 2, 20, 7'000'000}, // the cut-in is a source time: 1 + 3 x 2
        {1, 3, 2, 5, 5'000'000},  // never past the source's end
        {0, 0, 1, 20, 100'000},   // never before 0.1 s
        {2.5, 1.25, 1, 20, 3'750'000},
    };
    for (const Case& c : cases) {
        ZVTrackMaterialModel m;
        m.setMediaLeftTime(c.left);
        m.setMediaTotalTime(c.total);
        m.setMedia(std::make_shared<VEMedia>());
        m.media()->setVideoSpeed(c.speed);
        EXPECT_EQ(ZVClipFramePanel::snapshotTimeUs(m, c.t), c.us) << c.left << " + " << c.t << " x " << c.speed;
    }
}

// ---- The panels, wired as in the main window ----

zvtest::TempDir& folder() {
    // Made on first use and kept for the rest of the run, because the clips below are cached by
    // path and later tests open the same files.
    static zvtest::TempDir dir;
    return dir;
}

// Takes the inputs and filters and appends the encoding. ffmpeg applies options to the file that
// follows them, so these must come after the inputs and directly before `out`. Quantiser 0 keeps
// the 8-bit picture lossless, and the colour tags spare a decoder from guessing the matrix.
std::vector<std::string> bt709(std::vector<std::string> args, const std::string& out) {
    args.insert(args.end(), {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", "-colorspace", "bt709",
                             "-color_primaries", "bt709", "-color_trc", "bt709", out});
    return args;
}

// 320 x 240, 3 s: the left half red, the right half blue.
std::string halvesClip() {
    // The static initialiser encodes the clip once per run, and later callers get the stored path.
    // `hstack` joins two 160-pixel halves into 320, and the scale step converts to the same matrix
    // and range that the tags declare.
    static const std::string path = [] {
        const std::string p = folder().file("halves.mp4");
        EXPECT_TRUE(zvtest::runFfmpeg(bt709({"-f", "lavfi", "-i", "color=c=red:s=160x240:r=25:d=3", "-f", "lavfi", "-i",
                                             "color=c=blue:s=160x240:r=25:d=3", "-filter_complex",
                                             "[0][1]hstack,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"},
                                            p)));
        return p;
    }();
    return path;
}

// 320 x 240, 3 s: a black and white checkerboard of 4-pixel squares.
std::string checkerClip() {
    // The luma expression adds the column and row of the 4-pixel square: an odd sum gives 235
    // (white), an even one 16 (black). At X = 5, Y = 2 the sum is 1 + 0, so white. Chroma 128 is
    // neutral, which leaves no colour.
    static const std::string path = [] {
        const std::string p = folder().file("checker.mp4");
        EXPECT_TRUE(zvtest::runFfmpeg(bt709({"-f", "lavfi", "-i", "color=c=black:s=320x240:r=25:d=3", "-vf",
                                             "geq=lum='if(mod(floor(X/4)+floor(Y/4),2),235,16)':cb=128:cr=128"},
                                            p)));
        return p;
    }();
    return path;
}

// A cut-down main window: library on the left, preview hub on the right, timeline below. The
// project, undo and media managers are shared by all tests, so the constructor resets them and the
// destructor empties what a test left. Panels are held by QPointer, so one deleted elsewhere reads
// as null.
struct ToolWindow {
    QWidget window;
    QWidget* library = nullptr;
    QWidget* libraryContent = nullptr;
    ZVVideoMainView* hub = nullptr;
    ZVTrackMainView* timeline = nullptr;
    QList<QPointer<ZVEditPanel>> panels;
    std::vector<Posted> posted;

    ToolWindow() {
        // Registration comes first: `open` takes its panels from the registry, and the hub's
        // preview is created further down.
        zv::preview::registerEngineViewFactory();
        zv::editing::registerPanels();
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
        ZVTrackUndoManager::sharedManager().removeAllRecords();
        ZVProjectManager::sharedManager().setAspectRationValue(16.0 / 9);
        auto& vv = VEMediaManager::shareVirualVideo();
        // The frame is 320 x 180 to agree with the 16:9 project set above. It is set before the
        // virtual video is created, and the engine is told the same size once there is a handle to
        // tell.
        vv.setVideoFrameSize(QSizeF(320, 180));
        window.resize(1200, 800);
        library = new QWidget(&window);
        library->setGeometry(0, 0, 560, 440);
        libraryContent = new QWidget(library);
        libraryContent->setGeometry(library->rect());
        hub = new ZVVideoMainView(&window);
        hub->setGeometry(580, 0, 600, 440);
        hub->contentView()->createTrackVirualVideo();
        if (vv.hVirualVideo()) {
            rdVESetFrameSize(vv.hVirualVideo(), 320, 180);
        }
        timeline = new ZVTrackMainView(&window);
        timeline->setGeometry(0, 460, 1200, 320);
        // The hub works with the timeline's own cells, so the timeline has to exist before this
        // line.
        hub->contentView()->setMaterialViewDic(timeline->contentView()->materialViewDic());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The empty name subscribes to every notification. `this` serves as the key by which the
        // destructor unsubscribes. Posts made while the window was being built came earlier and
        // are not recorded.
        zv::NotificationCenter::defaultCenter().addObserver(this, QString(), [this](const zv::NotificationEvent& e) {
            posted.push_back({e.name, e.userInfo});
        });
    }
    // The order matters. The observer goes first because its lambda writes to `posted`; the panels
    // go while the timeline and hub they are wired to still exist; the scenes go last, when no
    // view shows them. Deleting a null QPointer's data is harmless.
    ~ToolWindow() {
        zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
        ZVEditViewManager::sharedManager().setEditViewShowType(EditViewShowTypeNone);
        for (const QPointer<ZVEditPanel>& p : std::as_const(panels)) {
            delete p.data();
        }
        delete timeline;
        delete hub;
        VEMediaManager::shareVirualVideo().removeAllScene();
    }

    // Puts the clip at time 0 and makes it the timeline's current cell. Adding a clip may leave
    // records of its own, so the history is cleared: tests can then expect exactly one step from
    // the tool they use.
    ZVTrackMaterialView* add(const std::string& path, double left = 0, double right = 3) {
        ZVTrackMaterialView* cell =
            timeline->contentView()->addMaterialViewWithSeekTime(probed(path, MaterialTypeVideo, left, right), 0);
        EXPECT_NE(cell, nullptr);
        timeline->contentView()->setCurrentDragView(cell);
        ZVTrackUndoManager::sharedManager().removeAllRecords();
        return cell;
    }

    // Opens a panel as the main window does on its show request.
    template <typename Panel>
    Panel* open(ZVEditPanelSlot slot, quint64 type, ZVTrackMaterialView* cell, double seekTime) {
        // Reuses a panel of the same type if one is open or closed in the list. The cast assigns
        // `panel` on each pass, so a loop without a match leaves it null and a new one is made.
        // Two calls for the same type therefore return the same object, which some tests rely on.
        Panel* panel = nullptr;
        for (const QPointer<ZVEditPanel>& p : std::as_const(panels)) {
            if ((panel = qobject_cast<Panel*>(p.data()))) {
                break;
            }
        }
        if (!panel) {
            panel = qobject_cast<Panel*>(ZVEditPanelRegistry::factory(slot)(library));
            EXPECT_NE(panel, nullptr);
            panels.append(panel);
        }
        // The same map goes to the hub and to the panel, so both work on the same clip and the
        // same time.
        const QVariantMap info{{K::materialModel, QVariant::fromValue(cell->materialModel())}, {K::seekTime, seekTime}};
        // A box left on the preview by an earlier tool is hidden before the hub learns of the new
        // one. A type that is neither crop nor zoom is treated as mosaic.
        hub->contentView()->hiddenCropBox();
        if (type == EditViewShowTypeTailor) {
            hub->tailorViewShowNotification(info);
        } else if (type == EditViewShowTypeZoom) {
            hub->zoomViewShowNotification(info);
        } else {
            hub->mosaicViewShowNotification(info);
        }
        // `show` is needed both because a change of parent hides a widget and because a reused
        // panel was hidden when it closed. The panel already has its size when `configure` runs.
        panel->setParent(library);
        panel->setGeometry(library->rect());
        panel->show();
        panel->raise();
        panel->configure(type, info);
        ZVEditViewManager::sharedManager().setEditViewShowType(type);
        return panel;
    }

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    void undo(bool redo = false) {
        // The manager chooses the record and passes it to the block, and the timeline applies it.
        // Without the block the history would move but the clip would not. Pass true for redo.
        auto finish = [this, redo](bool, bool, const ZVTrackUndoModelPtr& model) {
            redo ? timeline->redoActionWithModel(model) : timeline->undoActionWithModel(model);
        };
        redo ? ZVTrackUndoManager::sharedManager().redoWithFinishBlock(finish)
             : ZVTrackUndoManager::sharedManager().undoWithFinishBlock(finish);
    }

    // Counts posts since `posted` was last cleared; tests clear it right before the action they
    // measure.
    int count(const QString& name) const {
        return int(std::count_if(posted.begin(), posted.end(), [&](const Posted& p) { return p.name == name; }));
    }

    // The timeline's frame at t, through an export of the project.
    zvtest::Rgb exported(double t) {
        // The counter is shared by all windows of the run, so each export gets its own file and
        // does not overwrite an earlier one.
        static int n = 0;
        const std::string out = folder().file("export" + std::to_string(++n) + ".mp4");
        return zvtest::exportedFrame(VEMediaManager::shareVirualVideo().hVirualVideo(), out, t);
    }
};

// Wide limits on the red and blue bytes: encoding shifts pure colours a little, but neither half
// of the clip can pass for the other, nor can a black bar pass for either.
bool reddish(const uint8_t* p) {
    return p[0] > 150 && p[2] < 100;
}
bool bluish(const uint8_t* p) {
    return p[2] > 150 && p[0] < 100;
}

// Drags the crop box from a point of its picture by `by` through its mouse handlers.
void dragBox(ZVCropBoxView* box, QPointF from, QPointF by) {
    // The box moves under the pointer: each step is placed on the picture, which stays.
    QWidget* picture = box->parentWidget();
    QTest::mousePress(box, Qt::LeftButton, {}, box->mapFrom(picture, from.toPoint()));
    // Four equal steps: an offset of 60 is sent as 15, 30, 45 and 60. The local position is worked
    // out anew for each step, since the previous one may have moved the box. A zero offset is
    // simply a press and a release, which selects the box.
    for (int i = 1; i <= 4; ++i) {
        const QPointF global = picture->mapToGlobal(from + by * (i / 4.0));
        QMouseEvent move(QEvent::MouseMove, box->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(box, &move);
    }
    QTest::mouseRelease(box, Qt::LeftButton, {}, box->mapFromGlobal(picture->mapToGlobal(from + by)).toPoint());
}

TEST(CropPanel, AStoredCropOpensInPlaceAndTheFirstPressLocksItToTheProjectShape) {
    ToolWindow w;
    ZVTrackMaterialView* cell = w.add(halvesClip());
    const VEMediaPtr media = cell->materialModel()->media();
    // Both the original and the current crop are set, as for a clip that was cropped earlier. The
    // values are fractions of the frame, so the box should start at a quarter of the picture and
    // cover half of it each way.
    media->setOriginClipRect(makeSlideRect(0.25, 0.25, 0.75, 0.75));
    media->setClipRect(makeSlideRect(0.25, 0.25, 0.75, 0.75));
    auto* panel = w.open<ZVTailorView>(ZVEditPanelSlot::Tailor, EditViewShowTypeTailor, cell, 0);
    EXPECT_TRUE(w.libraryContent->isHidden()) << "the panel takes the library's place";
    const QSizeF picture(panel->tailorImageView()->size());
    ASSERT_GT(picture.width(), 0);
    // 320 x 240 is 4:3. The widget has whole-pixel sides, so the ratio is only near that.
    EXPECT_NEAR(picture.width() / picture.height(), 4.0 / 3, 0.02);
    const QRectF box = panel->cropBoxView()->clipRect();
    expectRect(box, {picture.width() / 4, picture.height() / 4, picture.width() / 2, picture.height() / 2});
    EXPECT_EQ(w.count(N::TailorCropBoxChangedNotification), 2) << "placed, then once more after the picture";

    // A press without a drag. The stored box covers half the picture each way and so is 4:3;
    // opening leaves it alone, and this press is what reshapes it to 16:9 around the same top-left
    // corner.
    panel->cropBoxView()->pressAt(box.center());
    panel->cropBoxView()->releaseAt();
    const QRectF locked = panel->cropBoxView()->clipRect();
    EXPECT_EQ(locked.topLeft(), box.topLeft());
    EXPECT_NEAR(locked.width() / locked.height(), 16.0 / 9, 1e-6);
    // Waits for the still frame: the picture of the clip's frame at 0.1 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->stillFramesShown() == 1; }, zvtest::kHangMs));
    EXPECT_FALSE(panel->tailorImageView()->image().isNull());
    panel->cancelButtonAction();
}

TEST(CropPanel, DoneAppliesTheCropAsOneUndoableStepAndTheExportShowsIt) {
    ToolWindow w;
    ZVTrackMaterialView* cell = w.add(halvesClip());
    const VEMediaPtr media = cell->materialModel()->media();
    auto* panel = w.open<ZVTailorView>(ZVEditPanelSlot::Tailor, EditViewShowTypeTailor, cell, 1);
    // The whole 4:3 picture, locked to 16:9 at the press: then the top-left handle goes right by a half.
    const QSizeF picture(panel->tailorImageView()->size());
    // The press at (1, 1) falls on the top-left handle. It first fits the full width W to a height
    // of 9W / 16, and the drag then halves the width. The right edge stays, so the crop runs from
    // 0.5 to 1.
    dragBox(panel->cropBoxView(), {1, 1}, {picture.width() / 2, 0});
    // A copy, kept to compare with after the redo.
    const SLIDE_RECT crop = media->clipRect();
    EXPECT_NEAR(crop.left, 0.5, 0.02);
    EXPECT_NEAR(crop.right, 1.0, 0.01);
    // Fractions of a 4:3 frame do not show the shape directly, so they are turned into source
    // pixels: 0.5 x 320 = 160 wide and 0.375 x 240 = 90 high gives 16:9.
    EXPECT_NEAR((crop.right - crop.left) * 320 / ((crop.bottom - crop.top) * 240), 16.0 / 9, 0.02);
    w.click(panel->doneButton());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(w.libraryContent->isHidden());
    EXPECT_EQ(ZVEditViewManager::sharedManager().editViewShowType(), quint64(EditViewShowTypeNone));
    // The press, the moves and the fit together leave a single record.
    ASSERT_EQ(ZVTrackUndoManager::sharedManager().undoArray().size(), 1);
    EXPECT_EQ(ZVTrackUndoManager::sharedManager().undoArray().first()->undoType(), UndoTypeTailorMedia);

    zvtest::Rgb f = w.exported(1.0);
    ASSERT_GT(f.w, 0);
    // The 16:9 crop fills the 16:9 frame, so even a point one sixth in from the left shows the
    // crop, and it must be blue.
    EXPECT_TRUE(bluish(f.at(f.w / 6, f.h / 2))) << "the crop keeps the blue right half only";

    w.undo();
    EXPECT_NEAR(media->clipRect().left, 0, 1e-6);
    f = w.exported(1.0);
    // Uncropped, the 4:3 picture is centred and covers the width from 1/8 to 7/8. One third lies
    // inside it and left of the middle, so it shows the red half.
    EXPECT_TRUE(reddish(f.at(f.w / 3, f.h / 2))) << "undo brings the red half back";
    w.undo(true);
    EXPECT_NEAR(media->clipRect().left, crop.left, 1e-6);
}

TEST(CropPanel, CancelRestoresTheOpeningAndClosingFromOutsideCommits) {
    ToolWindow w;
    ZVTrackMaterialView* cell = w.add(halvesClip());
    const VEMediaPtr media = cell->materialModel()->media();
    // Copied before the panel opens, to check that Cancel brings the shown area back along with
    // the crop.
    const SLIDE_RECT show = media->showRect();
    auto* panel = w.open<ZVTailorView>(ZVEditPanelSlot::Tailor, EditViewShowTypeTailor, cell, 1);
    dragBox(panel->cropBoxView(), {1, 1}, {60, 0});
    // Changes the lock as well as the crop, so that Cancel has both to restore.
    w.click(panel->aspectRatioButton()); // unlocks
    EXPECT_FALSE(media->isAspectRatio());
    ASSERT_GT(media->clipRect().left, 0.1);
    w.posted.clear();
    w.click(panel->cancelButton());
    EXPECT_NEAR(media->clipRect().left, 0, 1e-6);
    EXPECT_TRUE(media->isAspectRatio());
    EXPECT_NEAR(media->showRect().left, show.left, 1e-6);
    EXPECT_EQ(w.count(N::TailorCancelActionNotification), 1);
    // The engine's own state is read too, because the model could be put back without the engine
    // being told.
    const zv::json::Json engine = EditorWindow::mediaOf(media->hMedia());
    ASSERT_TRUE(engine.contains("clipRect")) << engine.dump();
    EXPECT_NEAR(engine["clipRect"][0].get<double>(), 0, 1e-6) << engine.dump();
    EXPECT_TRUE(ZVTrackUndoManager::sharedManager().undoArray().isEmpty());

    // Closing from outside after a drag keeps the crop and leaves a step to undo.
    panel = w.open<ZVTailorView>(ZVEditPanelSlot::Tailor, EditViewShowTypeTailor, cell, 1);
    dragBox(panel->cropBoxView(), {1, 1}, {60, 0});
    // Unlike Cancel, this keeps the edit: the crop stays and becomes one step.
    panel->removePanel();
    EXPECT_GT(media->clipRect().left, 0.1);
    EXPECT_EQ(ZVTrackUndoManager::sharedManager().undoArray().size(), 1);
    panel->removePanel();
    EXPECT_EQ(ZVTrackUndoManager::sharedManager().undoArray().size(), 1) << "a closed panel commits nothing";

    // Seeks after closing leave the panel alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->stillFramePending(); }, zvtest::kHangMs));
    const float seek = panel->seekTime();
    const int frames = panel->stillFramesShown();
    zv::NotificationCenter::defaultCenter().postNotification(N::VideoSliderSeekChangedNotification, nullptr,
                                                             {{K::sliderSeekTime, 2.0}});
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
    // wrongly requested frame time to show up.
    QTest::qWait(300);
    EXPECT_EQ(panel->seekTime(), seek);
    EXPECT_EQ(panel->stillFramesShown(), frames);
}

TEST(CropPanel, ResetPostsTheWholePictureTwiceAndKeepsTheLock) {
    ToolWindow w;
    ZVTrackMaterialView* cell = w.add(halvesClip());
    auto* panel = w.open<ZVTailorView>(ZVEditPanelSlot::Tailor, EditViewShowTypeTailor, cell, 1);
    dragBox(panel->cropBoxView(), {1, 1}, {60, 0});
    w.posted.clear();
    w.click(panel->aspectRatioButton()); // unlocking posts only later
    // Zero straight after the click shows that the unlock's post is delayed. It must arrive before
    // the list is cleared again, or it would be counted as one of Reset's.
    EXPECT_EQ(w.count(N::TailorCropBoxChangedNotification), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.count(N::TailorCropBoxChangedNotification) > 0; }, zvtest::kHangMs));
    w.posted.clear();
    w.click(panel->resetButton());
    EXPECT_TRUE(panel->aspectRatioButton()->isChecked());
    // Reset posts once during the click and once later. The extra pause after the second post
    // would reveal a third.
    EXPECT_EQ(w.count(N::TailorCropBoxChangedNotification), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.count(N::TailorCropBoxChangedNotification) >= 2; }, zvtest::kHangMs));
    QTest::qWait(200);
    EXPECT_EQ(w.count(N::TailorCropBoxChangedNotification), 2);
    for (const Posted& p : w.posted) {
        if (p.name == N::TailorCropBoxChangedNotification) {
            // Both posts carry the whole picture, although Reset has switched the lock back on:
            // the lock does not cut the box to 16:9 here.
            EXPECT_EQ(p.info.value(K::clipFrame).toRectF(), QRectF(panel->tailorImageView()->rect()));
        }
    }
    EXPECT_NEAR(cell->materialModel()->media()->clipRect().left, 0, 1e-6);
    panel->cancelButtonAction();
}

// ---- zoom ----

VEZoomModelPtr addSegment(const VEMediaPtr& media, const SLIDE_RECT& r) {
    // Adds a two-second segment straight to the clip's model, bypassing the timeline, and selects
    // it. The new segment is the last, so its index is the size less one: 0 in an empty list. An
    // index of -1 means none is selected.
    auto z = std::make_shared<VEZoomModel>();
    z->setStartTime(0);
    z->setDurationTime(2);
    z->setOriginRtZoom(r);
    z->setRtZoom(r);
    media->zoomModelArrayRef().push_back(z);
    media->setSelectedZoom(qint64(media->zoomModelArray().size()) - 1);
    return z;
}

TEST(ZoomPanel, TheRectangleRefersToTheCroppedFrameAndKeepsItsShape) {
    ToolWindow w;
    ZVTrackMaterialView* cell = w.add(halvesClip());
    const VEMediaPtr media = cell->materialModel()->media();
    // Cropping to the left half leaves 160 x 240 source pixels, and that shape, not the clip's 320
    // x 240, is what the box and the picture must take.
    media->setOriginClipRect(makeSlideRect(0, 0, 0.5, 1));
    media->setClipRect(makeSlideRect(0, 0, 0.5, 1));
    addSegment(media, makeSlideRect(0, 0, 1, 1));
    auto* panel = w.open<ZVZoomView>(ZVEditPanelSlot::Zoom, EditViewShowTypeZoom, cell, 0);
    EXPECT_EQ(w.count(N::ZoomCropBoxChangedNotification), 0) << "nothing is posted at opening";
    EXPECT_NEAR(panel->cropBoxView()->aspectRatio(), 160.0 / 240, 1e-9);
    const QSizeF picture(panel->tailorImageView()->size());
    EXPECT_NEAR(picture.width() / picture.height(), 160.0 / 240, 0.02);
    // The still frame is the cropped (red) half.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->stillFramesShown() == 1; }, zvtest::kHangMs));
    const QImage still = panel->tailorImageView()->image().toImage();
    EXPECT_NEAR(double(still.width()) / still.height(), 160.0 / 240, 0.02);
    // Sampled two pixels from the right edge. Were the whole frame shown, this point would lie in
    // the blue half.
    EXPECT_GT(still.pixelColor(still.width() - 2, still.height() / 2).red(), 150);

    w.click(panel->resetButton());
    expectRect(panel->cropBoxView()->clipRect(), QRectF(panel->tailorImageView()->rect()));
    // Reset leaves the box over the whole picture; the fit to the project's 16:9 happens at the
    // next press.
    panel->cropBoxView()->pressAt({5, 5});
    const QRectF r = panel->cropBoxView()->clipRect();
    EXPECT_NEAR(r.width() / r.height(), 16.0 / 9, 1e-6) << "after Reset the lock keeps the project's shape";
    panel->cancelButtonAction();
}

TEST(ZoomPanel, DoneTellsTheTimelineWhetherTheSegmentIsNewAndPostsTheSeekTimeOfTheSlider) {
    ToolWindow w;
    ZVTrackMaterialView* cell = w.add(halvesClip());
    // The clip starts at 10 s on the timeline and the slider counts from the clip's start, so a
    // slider at 2 must be posted as 10 + 2 = 12, not as the 10.5 the panel was opened with.
    cell->materialModel()->setMediaOriginTime(10);
    const VEMediaPtr media = cell->materialModel()->media();
    const VEZoomModelPtr zoom = addSegment(media, makeSlideRect(0.1, 0.1, 0.6, 0.6));
    // Notes the segment's flag at the moment of each post. It is false for a new segment and true
    // once the first Done has been handled, so reading it afterwards could not tell the two apart.
    std::vector<bool> seen;
    zv::NotificationCenter::defaultCenter().addObserver(
        &seen, N::ZoomDoneActionNotification, [&](const zv::NotificationEvent& e) {
            seen.push_back(e.userInfo.value(K::zoomModel).value<VEZoomModelPtr>()->isNeedDisplay());
        });
    auto* panel = w.open<ZVZoomView>(ZVEditPanelSlot::Zoom, EditViewShowTypeZoom, cell, 10.5);
    zv::NotificationCenter::defaultCenter().postNotification(N::VideoSliderSeekChangedNotification, nullptr,
                                                             {{K::sliderSeekTime, 2.0}});
    w.posted.clear();
    w.click(panel->doneButton());
    ASSERT_EQ(w.count(N::ZoomDoneActionNotification), 1);
    for (const Posted& p : w.posted) {
        if (p.name == N::ZoomDoneActionNotification) {
            EXPECT_FLOAT_EQ(p.info.value(K::trackSeekTime).toFloat(), 12.f);
        }
    }
    EXPECT_TRUE(zoom->isNeedDisplay());
    // The second opening closes from outside, which also posts a Done, now for a segment that is
    // no longer new. `open` returns the same panel, so the `removePanel` below acts on one that is
    // already closed.
    w.open<ZVZoomView>(ZVEditPanelSlot::Zoom, EditViewShowTypeZoom, cell, 10.5)->removePanel();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    panel->removePanel();
    EXPECT_EQ(seen.size(), 2u) << "closing a closed panel posts nothing";

    // An opening without a selected segment holds none: Done and Cancel post nothing.
    media->setSelectedZoom(-1);
    panel = w.open<ZVZoomView>(ZVEditPanelSlot::Zoom, EditViewShowTypeZoom, cell, 10.5);
    EXPECT_EQ(panel->zoomModel(), nullptr);
    w.posted.clear();
    w.click(panel->doneButton());
    EXPECT_EQ(w.count(N::ZoomDoneActionNotification), 0);
    // The lambda refers to the local `seen`, so it must be unsubscribed before the test returns.
    zv::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&seen));
}

TEST(ZoomPanel, ASegmentDrawnAtThePlayheadIsUndoneAsOneStepOrDroppedOnCancel) {
    ToolWindow w;
    ZVTrackMaterialView* cell = w.add(halvesClip());
    const VEMediaPtr media = cell->materialModel()->media();
    ZVTrackContent* content = w.timeline->contentView();
    // Plays the main window's part: the command creates a segment at 0.5 s and posts one show
    // request, and the test answers it by opening the panel. Clearing the posts lets the next call
    // expect exactly one again.
    auto openOnRequest = [&] {
        content->setSeekTime(0.5);
        content->zoomMainTrackMaterialView(); // the toolbar's zoom command
        EXPECT_EQ(w.count(N::ZoomViewShowNotification), 1);
        w.posted.clear();
        return w.open<ZVZoomView>(ZVEditPanelSlot::Zoom, EditViewShowTypeZoom, cell, 0.5);
    };
    ZVZoomView* panel = openOnRequest();
    ASSERT_NE(panel->zoomModel(), nullptr);
    w.click(panel->cancelButton());
    EXPECT_TRUE(media->zoomModelArray().empty()) << "a segment never committed goes on Cancel";
    // The segment's view on the timeline goes together with its record.
    EXPECT_TRUE(cell->zoomViewArray().isEmpty());

    panel = openOnRequest();
    dragBox(panel->cropBoxView(), {1, 1}, {40, 0});
    w.click(panel->doneButton());
    ASSERT_EQ(media->zoomModelArray().size(), 1u);
    ASSERT_EQ(ZVTrackUndoManager::sharedManager().undoArray().size(), 1);
    // Creating the segment and dragging its box make one step, recorded as an addition, so a
    // single undo removes the segment altogether.
    EXPECT_EQ(ZVTrackUndoManager::sharedManager().undoArray().first()->undoType(), UndoTypeAddZoom);
    EXPECT_NE(media->zoomModelArray()[0]->hZoom(), nullptr) << "the segment reaches the engine";
    w.undo();
    EXPECT_TRUE(media->zoomModelArray().empty());
    w.undo(true);
    EXPECT_EQ(media->zoomModelArray().size(), 1u);
}

// ---- mosaic and logo removal ----

TEST(MosaicPanel, BoxesMirrorTheRegionListsThroughAddSelectDeleteAndCancel) {
    ToolWindow w;
    ZVTrackMaterialView* cell = w.add(checkerClip());
    const VEMediaPtr media = cell->materialModel()->media();
    auto* panel = w.open<ZVMosaicView>(ZVEditPanelSlot::Mosaic, EditViewShowTypeMosaic, cell, 1);
    EXPECT_TRUE(panel->mosaicItemArray().isEmpty());
    EXPECT_TRUE(panel->deLogoItemArray().isEmpty());

    // Checks the rules that hold after each action: one box per record in both lists, at most one
    // box selected overall, and the selected record last in its list with its box highlighted. A
    // failed ASSERT leaves only this lambda; the trace names the step.
    auto invariant = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(panel->mosaicItemArray().size(), qsizetype(media->mosaicModelArray().size()));
        ASSERT_EQ(panel->deLogoItemArray().size(), qsizetype(media->deLogoModelArray().size()));
        int selected = 0;
        for (auto* item : panel->mosaicItemArray() + panel->deLogoItemArray()) {
            selected += item->isSeleted();
        }
        EXPECT_LE(selected, 1);
        if (media->selectedMosaic() >= 0) {
            EXPECT_EQ(media->selectedDeLogo(), -1);
            EXPECT_EQ(media->selectedMosaic(), panel->mosaicItemArray().size() - 1);
            EXPECT_TRUE(panel->mosaicItemArray().last()->isSeleted());
        } else if (media->selectedDeLogo() >= 0) {
            EXPECT_EQ(media->selectedDeLogo(), panel->deLogoItemArray().size() - 1);
            EXPECT_TRUE(panel->deLogoItemArray().last()->isSeleted());
        }
    };

    w.click(panel->addMosaicButton());
    const QSizeF still(panel->tailorImageView()->size());
    // A new region is 0.3 of the picture each way and centred: 0.35 + 0.3 + 0.35 = 1.
    expectRect(panel->mosaicItemArray()[0]->clipRect(),
               {0.35 * still.width(), 0.35 * still.height(), 0.3 * still.width(), 0.3 * still.height()});
    invariant("one mosaic");
    w.click(panel->addMosaicButton());
    w.click(panel->addDeLogoButton());
    invariant("two mosaics, one logo removal");
    // Selection belongs to one list at a time: adding a logo removal clears the mosaic selection,
    // and index 0 is its own first entry.
    EXPECT_EQ(media->selectedMosaic(), -1);
    EXPECT_EQ(media->selectedDeLogo(), 0);

    // A press on the older mosaic selects it and makes its record the last; dragging moves only it.
    ZVMosaicItem* older = panel->mosaicItemArray()[0];
    const VEMosaicModelPtr olderRecord = media->mosaicModelArray()[0];
    const VEMosaicModelPtr otherRecord = media->mosaicModelArray()[1];
    const SLIDE_RECT otherBefore = otherRecord->rtMosaic();
    // Pressing the centre grabs the whole box instead of a handle, so it moves without changing
    // size.
    dragBox(older, older->clipRect().center(), {-40, -30});
    invariant("older mosaic pressed");
    EXPECT_EQ(panel->mosaicItemArray().last(), older);
    EXPECT_EQ(media->mosaicModelArray().back(), olderRecord);
    // On a picture 560 pixels wide, 40 pixels are about 0.07 of the width, so a shift of more than
    // 0.05 is expected.
    EXPECT_LT(olderRecord->rtMosaic().left, 0.35 - 0.05);
    EXPECT_EQ(otherRecord->rtMosaic().left, otherBefore.left);

    // Deleting the only logo removal selects the last mosaic.
    dragBox(panel->deLogoItemArray()[0], panel->deLogoItemArray()[0]->clipRect().center(), {0, 0});
    w.click(panel->deleteButton());
    invariant("logo removal deleted");
    EXPECT_TRUE(panel->deLogoItemArray().isEmpty());
    EXPECT_TRUE(panel->mosaicItemArray().last()->isSeleted());
    w.click(panel->deleteButton());
    invariant("a mosaic deleted");
    EXPECT_EQ(media->mosaicModelArray().size(), 1u);

    w.click(panel->cancelButton());
    EXPECT_TRUE(media->mosaicModelArray().empty()) << "Cancel restores the clip as it was opened";
    EXPECT_TRUE(media->deLogoModelArray().empty());
    // The engine must have dropped its mosaics as well. The default array covers a clip whose
    // state has no such entry.
    EXPECT_TRUE(EditorWindow::mediaOf(media->hMedia()).value("mosaics", zv::json::Json::array()).empty())
        << EditorWindow::mediaOf(media->hMedia()).dump();
}

// The share of pixels of a frame's area that are neither near black nor near white.
double greyShare(const zvtest::Rgb& f, QRect area) {
    // Reads the green byte alone, which is enough for a picture without colour. Sharp squares are
    // near 0 or 255, while a block averaged from equal parts of both lands near 127, inside the 61
    // to 189 counted as grey. QRect's right and bottom are its last pixels, hence `<=`. An empty
    // area gives 0.
    int grey = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int v = f.at(x, y)[1];
            grey += v > 60 && v < 190;
            ++all;
        }
    }
    return all ? double(grey) / all : 0;
}

TEST(MosaicPanel, AMovedMosaicShowsBlocksInTheExportAndDoneIsOneUndoableStep) {
    ToolWindow w;
    ZVTrackMaterialView* cell = w.add(checkerClip());
    const VEMediaPtr media = cell->materialModel()->media();
    auto* panel = w.open<ZVMosaicView>(ZVEditPanelSlot::Mosaic, EditViewShowTypeMosaic, cell, 1);
    w.click(panel->addMosaicButton());
    ZVMosaicItem* box = panel->mosaicItemArray()[0];
    // Moved to the top-left corner of the picture.
    dragBox(box, box->clipRect().center(), -box->clipRect().topLeft() - QPointF(30, 30));
    EXPECT_NEAR(media->mosaicModelArray()[0]->rtMosaic().left, 0, 1e-6);
    QTest::qWait(300); // the refreshes the additions asked for
    rdVEDiagSetTrace(1);
    // Takes the trace and throws it away, so that calls made before Done cannot satisfy the wait
    // below. The text is handed over to the caller, who frees it; it may be null.
    free(rdVEDiagTakeTrace());
    w.click(panel->doneButton());
    // The timeline's picture, last drawn with the box where it was added, is drawn again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            char* t = rdVEDiagTakeTrace();
            const bool refreshed = t && std::string(t).find("rdVEPreviewRefresh") != std::string::npos;
            free(t);
            return refreshed;
        },
        zvtest::kHangMs));
    rdVEDiagSetTrace(0);
    ASSERT_EQ(ZVTrackUndoManager::sharedManager().undoArray().size(), 1);
    EXPECT_EQ(ZVTrackUndoManager::sharedManager().undoArray().first()->undoType(), UndoTypeMosaicMedia);

    zvtest::Rgb f = w.exported(1.0);
    ASSERT_GT(f.w, 0);
    // The project is 16:9 and the clip 4:3: the picture sits centred; its top-left 30 % is mosaic.
    const int x0 = (f.w - f.h * 4 / 3) / 2;
    // In a 320 x 180 frame the picture is 240 wide and starts at x = 40, and the mosaic covers its
    // first 72 x 54 pixels. The sample is 60 x 45 from (44, 4), well within that, and the other
    // one starts at (184, 108), well clear of it.
    const QRect inside(x0 + 4, 4, f.h * 4 / 3 * 25 / 100, f.h * 25 / 100);
    const QRect outside(x0 + f.h * 4 / 3 * 60 / 100, f.h * 60 / 100, 40, 30);
    // Scaling and encoding blur the edges of the small squares, so some grey is expected even
    // where no mosaic lies.
    EXPECT_LT(greyShare(f, outside), 0.5) << "the checkerboard stays sharp outside the box";
    EXPECT_GT(greyShare(f, inside), 0.8) << "the box's squares are averaged into blocks";

    w.undo();
    EXPECT_TRUE(media->mosaicModelArray().empty());
    f = w.exported(1.0);
    // The same area as before: the grey came from the mosaic and goes with it.
    EXPECT_LT(greyShare(f, inside), 0.5);
}

// The panels in both languages, saved for people to look at; every title follows the language.
TEST(ClipToolPanels, TitlesFollowTheLanguage) {
    ToolWindow w;
    ZVTrackMaterialView* cell = w.add(checkerClip());
    auto* crop = w.open<ZVTailorView>(ZVEditPanelSlot::Tailor, EditViewShowTypeTailor, cell, 1);
    // The still frame is waited for so that the saved picture shows the clip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return crop->stillFramesShown() == 1; }, zvtest::kHangMs));
    auto& language = ZVLanguageManager::sharedManager();
    const struct {
        unsigned type;
        const char* name;
        QString check, add;
    } languages[] = {{ZVLanguageTypeEnglish, "en", QStringLiteral("Keep ratio"), QStringLiteral("+ Mosaic")},
                     {ZVLanguageTypeChinese, "zh", QStringLiteral("保持比例"), QStringLiteral("添加马赛克")}};
    for (const auto& l : languages) {
        // The panel is already open, so its texts must change in place when the switch is
        // announced.
        language.switchLanguageAndNotify(l.type);
        EXPECT_EQ(crop->aspectRatioButton()->text(), l.check);
        crop->grab().save(zvtest::screenshotPath(QStringLiteral("crop-panel-%1.png").arg(l.name)));
    }
    crop->cancelButtonAction();
    // The loop above ended in Chinese, so this panel is built in Chinese and the first pass below,
    // to English, is a real change too.
    auto* mosaic = w.open<ZVMosaicView>(ZVEditPanelSlot::Mosaic, EditViewShowTypeMosaic, cell, 1);
    w.click(mosaic->addMosaicButton());
    w.click(mosaic->addDeLogoButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return mosaic->stillFramesShown() == 1; }, zvtest::kHangMs));
    for (const auto& l : languages) {
        language.switchLanguageAndNotify(l.type);
        EXPECT_EQ(mosaic->addMosaicButton()->title(), l.add);
        mosaic->grab().save(zvtest::screenshotPath(QStringLiteral("mosaic-panel-%1.png").arg(l.name)));
    }
    // The language manager is shared by the whole run, so English is put back for the tests that
    // follow.
    language.switchLanguageAndNotify(ZVLanguageTypeEnglish);
    mosaic->cancelButtonAction();
}

} // namespace
