#pragma once

#include <QImage>
#include <QString>
#include <QVariant>

// Four fractions of a picture's width or height: left, top, right, bottom.
struct CROP_RECT {
    float left = 0, top = 0, right = 1, bottom = 1;
};

namespace ZVImage {
// The area of the picture given by fractions of its pixel size; a null image when the area is empty.
QImage cropImageWithRect(const QImage& image, CROP_RECT rect);
// Writes "<folder>/<name>": JPEG at full quality for a ".jpg" name, else PNG. True on success.
bool saveImage(const QImage& image, const QString& fileName, const QString& folder);
// Encodes the picture ("png", "jpg") and writes it through the one atomic write (zv::writeFileAtomically):
// a full disk fails the write and leaves no file cut short at `path`. `quality` and `compression`
// as QImageWriter takes them (-1: its default). Not synced, as for any picture that can be made again.
bool writeImageAtomically(const QImage& image, const QString& path, const char* format, int quality = -1,
                          int compression = -1);
} // namespace ZVImage

// Facts about this computer and application, read from Linux files (no processes).
class DeviceInfo {
public:
    // "<NAME> <VERSION_ID>" from /etc/os-release (PRETTY_NAME when those are missing).
    static QString getOperatingSystem();
    // The display chipset: the DRM driver or the PCI vendor/device of the first graphics card; "" when none.
    static QString getDisplayDevice();
    // The hardware address of the first non-loopback network interface; "00:00:00:00:00:00" when none.
    static QString getMacAddress();
    static QString getAppVersion();

    // Root of the files read (tests point it at a fake tree); "" for the real root.
    static void setSystemRootForTesting(const QString& root);
};

// The editor's log point: writes nothing anywhere.
class EMLog {
public:
    static void showMessage(const QString& message) { Q_UNUSED(message); }
};

// The text form of dictionaries and lists: "{\n\t key = value,\n}" with a tab per indent level.
QString ZVDescriptionWithIndent(const QVariant& value, int indent = 0);
