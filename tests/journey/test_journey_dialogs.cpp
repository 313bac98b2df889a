// The toolkit's own windows among the editor's dark ones.
#include "journey/journey_fixture.h"

namespace {

using journey::Found;

// Averages qGray, 0 for black to 255 for white, over every third pixel of every third row: a 7 x 4
// image is read at columns 0, 3, 6 and rows 0, 3, six samples.
double meanGrey(const QImage& img) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < img.height(); y += 3) {
        for (int x = 0; x < img.width(); x += 3, ++n) {
            sum += qGray(img.pixel(x, y));
        }
    }
    // An empty image counts as white, so a grab that returned nothing fails the caller's below-100
    // check instead of passing as dark.
    return n ? sum / n : 255;
}

// The import button's file dialog is dark like the windows around it.
TEST_F(Journey, FileDialogIsDarkLikeTheEditor) {
    ASSERT_NO_FATAL_FAILURE(ensureClipOnMainTrack());
    ASSERT_NO_FATAL_FAILURE(closeOtherWindows());
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Local")}));
    ASSERT_TRUE(s.clickWidget(QStringLiteral("importButton")));
    ASSERT_TRUE(s.waitWidget(QStringLiteral("fileNameEdit"), {}, 10000)) << "the import button opened no file dialog";
    s.pause(300);
    const std::optional<Found> dialog = s.window(QStringLiteral("QFileDialog"));
    ASSERT_TRUE(dialog);
    s.screenshot(QStringLiteral("file-dialog"), dialog->rect());
    EXPECT_LT(meanGrey(s.grab(dialog->rect())), 100) << "the file dialog is light in a dark editor";
    // Escape dismisses the dialog with no file chosen, and the wait keeps it from covering the
    // editor when the next test starts.
    s.key(QStringLiteral("Escape"));
    EXPECT_TRUE(s.waitFor([&] { return !s.window(QStringLiteral("QFileDialog")); }, 3000));
}

} // namespace
