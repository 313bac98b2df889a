/*
 * Checks picture cropping and saving, system facts read from files, and the indented text form of
 * nested values. The crop tests paint four coloured quarters, so a wrong offset shows up as a
 * wrong colour as well as a wrong size. The system facts come from a temporary folder laid out
 * like the file system root. That test asks first with the folder empty, then writes the files and
 * asks again, so the order of its steps matters.
 */
#include "data/ZVDeviceInfo.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A picture of four coloured quarters.
QImage quarters(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    // The right and lower parts take the remainder, so an odd size leaves no unpainted strip: a
    // width of 5 splits into 2 and 3.
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
    return img;
}

TEST(PictureCrop, FractionsOfThePixelSize) {
    QImage img = quarters(200, 100);
    EXPECT_EQ(ZVImage::cropImageWithRect(img, {0, 0, 1, 1}), img);
    // The four numbers are edges, not a corner with a size: 0.25 to 0.75 of 200x100 starts at (50,
    // 25) and measures 100x50. Pixel (10, 10) is therefore (60, 35) in the source, still red, and
    // (90, 40) is (140, 65), in yellow.
    const QImage middle = ZVImage::cropImageWithRect(img, {0.25f, 0.25f, 0.75f, 0.75f});
    ASSERT_EQ(middle.size(), QSize(100, 50));
    EXPECT_EQ(middle.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(middle.pixelColor(90, 40), QColor(Qt::yellow));
    // A high-density picture (twice as many pixels as points): the fractions still cover the same share.
    QImage hidpi = quarters(400, 200);
    hidpi.setDevicePixelRatio(2.0);
    const QImage right = ZVImage::cropImageWithRect(hidpi, {0.5f, 0, 1, 0.5f});
    ASSERT_EQ(right.size(), QSize(200, 100));
    EXPECT_EQ(right.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(right.pixelColor(195, 95), QColor(Qt::green));
    // Left and right edge coincide, so no width remains and the result is a null image.
    EXPECT_TRUE(ZVImage::cropImageWithRect(img, {0.5f, 0.5f, 0.5f, 0.9f}).isNull());
}

TEST(PictureCrop, SaveAsJpegOrPng) {
    zvtest::TempDir dir;
    const QImage img = quarters(64, 32);
    ASSERT_TRUE(ZVImage::saveImage(img, "a.jpg", QString::fromStdString(dir.path()) + "/sub"));
    ASSERT_TRUE(ZVImage::saveImage(img, "a.png", QString::fromStdString(dir.path())));
    QFile jpg(QString::fromStdString(dir.path()) + "/sub/a.jpg");
    ASSERT_TRUE(jpg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(jpg.read(3).startsWith("\xFF\xD8\xFF"));
    QImage png(QString::fromStdString(dir.file("a.png")));
    EXPECT_EQ(png.pixelColor(60, 30), QColor(Qt::yellow));
}

TEST(DeviceInfo, FactsFromSystemFiles) {
    zvtest::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    DeviceInfo::setSystemRootForTesting(root);
    // No files: neutral answers.
    EXPECT_EQ(DeviceInfo::getMacAddress(), "00:00:00:00:00:00");
    EXPECT_EQ(DeviceInfo::getDisplayDevice(), "");
    EXPECT_EQ(DeviceInfo::getOperatingSystem(), "");

    writeText(root + "/etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                        "VERSION_ID=\"12\"\nID=debian\n");
    writeText(root + "/sys/class/net/lo/address", "00:00:00:00:00:00\n");
    writeText(root + "/sys/class/net/eth0/address", "52:54:00:AB:cd:01\n");
    writeText(root + "/sys/class/drm/card0/device/uevent", "DRIVER=i915\nPCI_ID=8086:46A6\n");
    writeText(root + "/sys/class/drm/card0-eDP-1/status", "connected\n");
    // The bracketed code name of PRETTY_NAME is cut off.
    EXPECT_EQ(DeviceInfo::getOperatingSystem(), "Debian GNU/Linux 12");
    // The loopback entry with its zero address is passed over, and the letters come back in lower
    // case.
    EXPECT_EQ(DeviceInfo::getMacAddress(), "52:54:00:ab:cd:01");
    EXPECT_EQ(DeviceInfo::getDisplayDevice(), "i915 (8086:46A6)");
    DeviceInfo::setSystemRootForTesting("");
    EXPECT_FALSE(DeviceInfo::getAppVersion().isEmpty());
}

TEST(LogText, DictionariesAndArraysIndentOneTabPerLevel) {
    EXPECT_EQ(ZVDescriptionWithIndent(QVariantMap{}), "{\n}");
    // The indent moves only the closing brace, because the opening one continues a line that has
    // already begun.
    EXPECT_EQ(ZVDescriptionWithIndent(QVariantMap{}, 2), "{\n\t\t}");
    const QVariantList nested{1, QVariantList{"a", "b"}};
    EXPECT_EQ(ZVDescriptionWithIndent(nested), "[\n\t1,\n\t[\n\t\ta,\n\t\tb\n\t]\n]");
    const QVariantMap map{{"k", "v"}, {"n", QVariantMap{{"x", 2}}}};
    EXPECT_EQ(ZVDescriptionWithIndent(map), "{\n\tk = v,\n\tn = {\n\t\tx = 2\n\t}\n}");
}

} // namespace
