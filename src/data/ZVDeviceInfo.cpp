/*
 * Reads small system files to describe the computer, crops and encodes pictures, and turns nested
 * variants into indented text. The system, graphics and network queries take their text through
 * one reader that puts a replaceable root before each path, so changing that root redirects them
 * all. Nothing they read is cached, so a new root counts from the next call. Saving a picture
 * picks the format by file name, encodes in memory, then hands the bytes to a single atomic write.
 */
#include "data/ZVDeviceInfo.h"

#include "platform/Paths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QRegularExpression>

#include <cmath>

namespace {

// A function-local static is built on first use, so no start-up order matters; the reference lets
// the setter replace the value.
QString& systemRoot() {
    static QString root;
    return root;
}

QString sysPath(const QString& path) {
    return systemRoot() + path;
}

// A file that cannot be opened and an empty one both give "", so callers need only one test.
QString readSmallFile(const QString& path) {
    QFile f(sysPath(path));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Trimming drops the newline that ends sysfs values, which would otherwise land inside joined
    // ids.
    return QString::fromUtf8(f.read(64 * 1024)).trimmed();
}

QString unquote(QString v) {
    v = v.trimmed();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (v.size() >= 2 && (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))) && v.endsWith(v.front())) {
        v = v.mid(1, v.size() - 2);
    }
    return v;
}

} // namespace

namespace ZVImage {

QImage cropImageWithRect(const QImage& image, CROP_RECT rect) {
    if (image.isNull()) {
        return {};
    }
    // Fractions of the pixel size: a picture with a device pixel ratio has more pixels than points.
    const double W = image.width();
    const double H = image.height();
    // NaN or infinity becomes 0, even for right and bottom, where it leads to an empty area.
    const auto clamp01 = [](float v) { return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0; };
    const double l = clamp01(rect.left), t = clamp01(rect.top), r = clamp01(rect.right), b = clamp01(rect.bottom);
    // With W = 1920, left 0.25 and right 0.75 give x = 480 and a width of 960.
    const QRect area(int(std::lround(l * W)), int(std::lround(t * H)), int(std::lround((r - l) * W)),
                     int(std::lround((b - t) * H)));
    // Reversed edges give a negative size. A rectangle of zero width and height must not reach
    // copy(), which would take it as the whole picture.
    if (area.width() <= 0 || area.height() <= 0) {
        return {};
    }
    QImage out = image.copy(area);
    out.setDevicePixelRatio(1.0);
    return out;
}

bool saveImage(const QImage& image, const QString& fileName, const QString& folder) {
    if (image.isNull() || fileName.isEmpty()) {
        return false;
    }
    QDir().mkpath(folder);
    const bool jpg = fileName.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    // JPEG has no alpha channel, hence the conversion first. Case is ignored, so "a.JPG" is JPEG,
    // while "a.jpeg" gets PNG data.
    return writeImageAtomically(jpg ? image.convertToFormat(QImage::Format_RGB32) : image,
                                folder + QLatin1Char('/') + fileName, jpg ? "jpg" : "png", jpg ? 100 : -1);
}

bool writeImageAtomically(const QImage& image, const QString& path, const char* format, int quality,
                          int compression) {
    if (image.isNull() || path.isEmpty()) {
        return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) {
        writer.setQuality(quality);
    }
    if (compression >= 0) {
        writer.setCompression(compression);
    }
    // A failed encoding stops here, before anything at the path is touched.
    return writer.write(image) && zv::writeFileAtomically(path, bytes, false);
}

} // namespace ZVImage

void DeviceInfo::setSystemRootForTesting(const QString& root) {
    systemRoot() = root;
}

QString DeviceInfo::getOperatingSystem() {
    QString name, version, pretty;
    const QString text = readSmallFile(QStringLiteral("/etc/os-release"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips blank lines and lines without a key; splitting at the first '=' lets a value
        // contain more of them.
        if (eq <= 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = unquote(line.mid(eq + 1));
        if (key == QLatin1String("NAME")) {
            name = value;
        } else if (key == QLatin1String("VERSION_ID")) {
            version = value;
        } else if (key == QLatin1String("PRETTY_NAME")) {
            pretty = value;
        }
    }
    // PRETTY_NAME stands in only for a missing NAME; a NAME without VERSION_ID is returned alone.
    if (name.isEmpty()) {
        return pretty;
    }
    return version.isEmpty() ? name : name + QLatin1Char(' ') + version;
}

QString DeviceInfo::getDisplayDevice() {
    const QDir drm(sysPath(QStringLiteral("/sys/class/drm")));
    QStringList cards = drm.entryList(QStringList{QStringLiteral("card*")},
                                      QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    // The wildcard also lets in connector entries such as "card0-HDMI-A-1", which are not cards.
    static const QRegularExpression plainCard(QStringLiteral("^card\\d+$"));
    cards = cards.filter(plainCard);
    for (const QString& card : cards) {
        // Left without the root, because readSmallFile adds it.
        const QString base = QStringLiteral("/sys/class/drm/") + card + QStringLiteral("/device/");
        const QString uevent = readSmallFile(base + QStringLiteral("uevent"));
        QString driver;
        QString pciId;
        for (const QString& line : uevent.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("DRIVER="))) {
                driver = line.mid(7).trimmed();
            } else if (line.startsWith(QLatin1String("PCI_ID="))) {
                pciId = line.mid(7).trimmed();
            }
        }
        // Reached only when uevent names neither driver nor id; the pair then keeps the files' own
        // form, as in "0x1234:0x5678".
        if (driver.isEmpty() && pciId.isEmpty()) {
            const QString vendor = readSmallFile(base + QStringLiteral("vendor"));
            const QString device = readSmallFile(base + QStringLiteral("device"));
            if (!vendor.isEmpty()) {
                pciId = vendor + QLatin1Char(':') + device;
            }
        }
        // A card that tells nothing is passed over for the next in name order.
        if (!driver.isEmpty() || !pciId.isEmpty()) {
            return pciId.isEmpty()
                       ? driver
                       : (driver.isEmpty() ? pciId : driver + QStringLiteral(" (") + pciId + QLatin1Char(')'));
        }
    }
    return {};
}

QString DeviceInfo::getMacAddress() {
    const QDir net(sysPath(QStringLiteral("/sys/class/net")));
    const QStringList interfaces = net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    static const QRegularExpression mac(QStringLiteral("^[0-9a-fA-F]{2}(:[0-9a-fA-F]{2}){5}$"));
    for (const QString& iface : interfaces) {
        if (iface == QLatin1String("lo")) {
            continue;
        }
        const QString address = readSmallFile(QStringLiteral("/sys/class/net/") + iface + QStringLiteral("/address"));
        // All zeros is the "none found" answer, so an interface reporting it is skipped.
        if (mac.match(address).hasMatch() && address != QLatin1String("00:00:00:00:00:00")) {
            return address.toLower();
        }
    }
    return QStringLiteral("00:00:00:00:00:00");
}

QString DeviceInfo::getAppVersion() {
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral("0.1") : v;
}

QString ZVDescriptionWithIndent(const QVariant& value, int indent) {
    const QString pad(indent, QLatin1Char('\t'));
    const auto element = [&](const QVariant& v) -> QString {
        const auto id = v.typeId();
        if (id == QMetaType::QVariantMap || id == QMetaType::QVariantList || id == QMetaType::QStringList ||
            id == QMetaType::QVariantHash) {
            // One level deeper puts the nested closing bracket under the line that opened it: {a:
            // 1, b: [2]} prints "[" after "b = ", then 2 behind two tabs, then "]" behind one.
            return ZVDescriptionWithIndent(v, indent + 1);
        }
        return v.toString();
    };
    const auto id = value.typeId();
    if (id == QMetaType::QVariantMap || id == QMetaType::QVariantHash) {
        // A hash becomes a map here, so its keys come out sorted and the text is repeatable.
        const QVariantMap map = value.toMap();
        QString out = QStringLiteral("{\n");
        qsizetype i = 0;
        for (auto it = map.begin(); it != map.end(); ++it, ++i) {
            out += QLatin1Char('\t') + pad + it.key() + QStringLiteral(" = ") + element(it.value()) +
                   (i + 1 < map.size() ? QStringLiteral(",") : QString()) + QLatin1Char('\n');
        }
        return out + pad + QLatin1Char('}');
    }
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        QString out = QStringLiteral("[\n");
        for (qsizetype i = 0; i < list.size(); ++i) {
            out += QLatin1Char('\t') + pad + element(list[i]) +
                   (i + 1 < list.size() ? QStringLiteral(",") : QString()) + QLatin1Char('\n');
        }
        return out + pad + QLatin1Char(']');
    }
    return value.toString();
}
