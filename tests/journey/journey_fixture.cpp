#include "journey/journey_fixture.h"

#include "fixtures/media_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#include <iostream>

namespace journey {

namespace {

Session* gSession = nullptr;

class JourneyEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const QSize size = screenSize();
        gSession = new Session(size.width(), size.height());
    }
    void TearDown() override {
        delete gSession;
        gSession = nullptr;
    }
};

auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new JourneyEnvironment);

} // namespace

Session& session() {
    return *gSession;
}

QString greenClip() {
    static const QString path = [] {
        const QString p = QDir::home().filePath(QStringLiteral("media/green.mp4"));
        QDir().mkpath(QFileInfo(p).absolutePath());
        zvtest::VideoSpec spec;
        spec.color = "0x30A050";
        spec.seconds = 4;
        spec.toneHz = 330;
        return zvtest::makeColorVideo(p.toStdString(), spec) ? p : QString();
    }();
    return path;
}

QList<Found> cellsOn(Session& s, const QString& row) {
    QList<Found> out;
    const std::optional<Found> r = s.widget(row);
    if (!r) {
        return out;
    }
    for (const Found& c : s.widgets(QStringLiteral("ZVTrackMaterialView"))) {
        if (r->rect().contains(QPoint(r->rect().center().x(), c.seen().center().y())) &&
            c.seen().center().y() >= r->rect().top() && c.seen().center().y() <= r->rect().bottom()) {
            out << c;
        }
    }
    return out;
}

std::optional<Found> tileNamed(Session& s, const QString& fileName) {
    const QList<Found> labels = s.widgets(QStringLiteral("ZVLabel"));
    for (const Found& t : s.widgets(QStringLiteral("SourceMaterialItem"))) {
        for (const Found& l : labels) {
            if (l.text() == fileName && t.seen().contains(l.seen().center())) {
                return t;
            }
        }
    }
    return std::nullopt;
}

bool isGreen(const QColor& c) {
    return c.green() > 120 && c.red() < 90 && c.blue() < 120;
}

int whitePixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    }
    return n;
}

int changedPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return a.width() * a.height();
    }
    int n = 0;
    for (int y = 0; y < a.height(); y += 2) {
        for (int x = 0; x < a.width(); x += 2) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 60;
        }
    }
    return n;
}

QImage previewPixels(Session& s) {
    const std::optional<Found> p = s.widget(QStringLiteral("ZVEnginePreviewView"));
    return p ? s.grab(p->seen()) : QImage();
}

QString newestWritten(const QString& suffix, const QDateTime& since) {
    QString best;
    QDateTime bestTime = since;
    const QString base = QFileInfo(QDir::homePath()).absolutePath();
    for (QDirIterator it(base, {QStringLiteral("*.") + suffix}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QFileInfo f(it.next());
        if (f.lastModified() > bestTime) {
            best = f.absoluteFilePath();
            bestTime = f.lastModified();
        }
    }
    return best;
}

QString probe(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                        QStringLiteral("stream=codec_type:format=duration"), QStringLiteral("-of"),
                                        QStringLiteral("default=nw=1"), path});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace journey

using journey::Found;

void Journey::TearDown() {
    EXPECT_EQ(s.deathReason().toStdString(), "");
    const QStringList noise = s.unexpectedStderr();
    EXPECT_TRUE(noise.isEmpty()) << "unexpected stderr:\n" << noise.join('\n').toStdString();
    if (HasFailure() && qEnvironmentVariableIsSet("ZV_JOURNEY_DUMP")) {
        dump();
    }
}

void Journey::dump() {
    std::cerr << QJsonDocument(s.windows()).toJson().toStdString();
    for (const Found& w : s.widgets(QStringLiteral("QWidget"))) {
        const QRect r = w.seen();
        std::cerr << w.json.value("class").toString().toStdString() << " '" << w.name().toStdString() << "' '"
                  << w.text().toStdString() << "' " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                  << "\n";
    }
}

void Journey::ensureEditor() {
    if (!s.editorRunning()) {
        s.startEditor();
    }
}

void Journey::expectInsideAvailable(const Found& window, const char* what) {
    const QJsonObject& o = window.json;
    const QRect frame(o.value("framex").toInt(), o.value("framey").toInt(), o.value("framew").toInt(),
                      o.value("frameh").toInt());
    const QRect avail = s.availableGeometry();
    EXPECT_TRUE(avail.contains(frame)) << what << " frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                       << "x" << frame.height() << " outside " << avail.x() << "," << avail.y() << " "
                                       << avail.width() << "x" << avail.height();
}

void Journey::newProjectFromWelcome() {
    ensureEditor();
    const std::optional<Found> create = s.waitWidget(QStringLiteral("createButton"), {}, 30000);
    ASSERT_TRUE(create) << "the welcome window never showed its New card";
    ASSERT_TRUE(s.clickWidget(QStringLiteral("createButton")));
    ASSERT_TRUE(s.waitFor([&] { return s.window(QStringLiteral("MainWindowController")).has_value(); }))
        << "no main window after New";
    s.pause(500);
}

void Journey::importAndDropOnMainTrack(const QString& file) {
    importAndDrop(file, QStringLiteral("row0"));
}

void Journey::importAndDrop(const QString& file, const QString& rowName) {
    ASSERT_FALSE(file.isEmpty());
    const int before = journey::cellsOn(s, rowName).size();
    if (!s.widget(QStringLiteral("importButton"))) {
        // The import button lives on the Media tab's Local page; an earlier chapter may have left another.
        ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Media")}));
        ASSERT_TRUE(s.clickWidget(QStringLiteral("QWidget"), {.text = QStringLiteral("Local")}));
        ASSERT_TRUE(s.waitWidget(QStringLiteral("importButton")));
    }
    const int tilesBefore = s.widgets(QStringLiteral("SourceMaterialItem")).size();
    ASSERT_TRUE(s.clickWidget(QStringLiteral("importButton")));
    const std::optional<Found> name = s.waitWidget(QStringLiteral("fileNameEdit"), {}, 10000);
    ASSERT_TRUE(name) << "the import button opened no file dialog"
                      << QJsonDocument(s.ask(QStringLiteral("widgets fileNameEdit"))).toJson().toStdString();
    s.screenshot(QStringLiteral("import-dialog"));
    s.click(name->center());
    s.type(file);
    s.key(QStringLiteral("Return"));
    // The file's tile: a new one, or the one an earlier run of the editor left in the library (the
    // library keeps imported files across launches, and importing one again adds no tile).
    const auto namedTile = [&] { return journey::tileNamed(s, QFileInfo(file).fileName()); };
    ASSERT_TRUE(s.waitFor(
        [&] { return s.widgets(QStringLiteral("SourceMaterialItem")).size() > tilesBefore || namedTile().has_value(); },
        20000))
        << "no tile for the imported clip";
    s.pause(300);
    const QList<Found> tiles = s.widgets(QStringLiteral("SourceMaterialItem"));
    const Found tile = namedTile().value_or(tiles.last());
    const std::optional<Found> row = s.widget(rowName);
    ASSERT_TRUE(row) << "no row " << rowName.toStdString();
    const QList<Found> cells = journey::cellsOn(s, rowName);
    const QPoint target = cells.isEmpty()
                              ? QPoint(row->seen().left() + 30, row->seen().center().y())
                              : cells.last().seen().topRight() + QPoint(60, cells.last().seen().height() / 2);
    s.drag(tile.center(), target);
    ASSERT_TRUE(s.waitFor([&] { return journey::cellsOn(s, rowName).size() == before + 1; }))
        << "the dropped clip is not on " << rowName.toStdString();
}

void Journey::ensureClipOnMainTrack() {
    ensureEditor();
    if (!s.window(QStringLiteral("MainWindowController"))) {
        ASSERT_NO_FATAL_FAILURE(newProjectFromWelcome());
    }
    if (journey::cellsOn(s, QStringLiteral("row0")).isEmpty()) {
        ASSERT_NO_FATAL_FAILURE(importAndDropOnMainTrack(journey::greenClip()));
    }
}

void Journey::closeOtherWindows() {
    auto other = [&]() -> std::optional<QJsonObject> {
        for (const QJsonValue v : s.windows()) {
            if (v.toObject().value(QStringLiteral("class")).toString() != QLatin1String("MainWindowController")) {
                return v.toObject();
            }
        }
        return std::nullopt;
    };
    for (int i = 0; i < 5; ++i) {
        const std::optional<QJsonObject> w = other();
        if (!w) {
            return;
        }
        // Escape reaches the window in front: its title bar brings it there first.
        s.click(QPoint(w->value("framex").toInt() + w->value("framew").toInt() / 2, w->value("framey").toInt() + 6));
        s.key(QStringLiteral("Escape"));
        s.pause(300);
    }
    EXPECT_FALSE(other()) << "windows stay open over the main window";
}
