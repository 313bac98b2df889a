// Draws the interface's pictures (plain vector shapes, no text) as PNG files at twice their point size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

// Shared by main and save: main sets it before drawAll, and save builds each output path from it,
// so no picture may be drawn earlier.
QString gOut;

// Allocates twice the point size in pixels and lets the callback draw in points, so a 142 by 119
// card becomes a 284 by 238 pixel file. The callback runs before save returns, which is why
// callers can capture locals by reference. A failed write is reported on stderr and the remaining
// pictures are still drawn.
void save(const QString& name, QSize points, const std::function<void(QPainter&, QSizeF)>& draw) {
    QImage img(points * 2, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this fill, the parts a callback leaves
    // untouched would show garbage instead of transparency.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    draw(p, QSizeF(points));
    // Painting has to be finished before the image is changed or written below.
    p.end();
    img.setDevicePixelRatio(1);
    if (!img.save(gOut + QLatin1Char('/') + name + QStringLiteral(".png"))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
    }
}

// Round caps reach half the pen width past each end point, so shapes need that much room to the
// picture's edge. Widths are in points: 1.6 gives a stroke 3.2 pixels wide.
QPen pen(QColor c, double w) {
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// A project card: rounded dark tile with a symbol in its upper part (the title is a label below).
void card(const QString& name, QColor face, QColor edge, const std::function<void(QPainter&, QPointF)>& symbol) {
    save(name, {142, 119}, [&](QPainter& p, QSizeF s) {
        p.setPen(pen(edge, 1));
        p.setBrush(face);
        // The stroke is centred on its path, so insetting by half of the 1 point pen keeps the
        // whole border inside the picture.
        p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 6, 6);
        // The symbol is centred at (71, 46), above the middle of the 119 point height. It inherits
        // the border's pen and the face brush, so it must set whatever it needs itself.
        symbol(p, QPointF(s.width() / 2, 46));
    });
}

void plusSymbol(QPainter& p, QPointF c, QColor color) {
    p.setPen(pen(color, 4));
    p.drawLine(c + QPointF(-16, 0), c + QPointF(16, 0));
    p.drawLine(c + QPointF(0, -16), c + QPointF(0, 16));
}

// Fits the folder in a box centred on c and multiplies every offset and the pen by scale, so
// proportions hold at each size: 36 by 26 points at 1.0, 16.2 by 11.7 at 0.45.
void folderSymbol(QPainter& p, QPointF c, QColor color, double scale) {
    QPainterPath path;
    const double w = 36 * scale, h = 26 * scale;
    const QRectF r(c.x() - w / 2, c.y() - h / 2, w, h);
    path.moveTo(r.left(), r.top() + 4 * scale);
    path.lineTo(r.left() + 12 * scale, r.top() + 4 * scale);
    path.lineTo(r.left() + 15 * scale, r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(pen(color, 2.5 * scale));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.drawLine(QPointF(r.left(), r.top() + 9 * scale), QPointF(r.right(), r.top() + 9 * scale));
}

void crossSymbol(const QString& name, QColor color, QColor disc) {
    save(name, {16, 16}, [&](QPainter& p, QSizeF) {
        // A default-constructed QColor is invalid, so callers pass {} to get the bare cross on a
        // transparent ground.
        if (disc.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(disc);
            p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        }
        p.setPen(pen(color, 1.6));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    });
}

void searchSymbol(const QString& name, QColor color) {
    save(name, {16, 16}, [&](QPainter& p, QSizeF) {
        p.setPen(pen(color, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2.5, 2.5, 8, 8));
        // The handle starts about 4.24 points from the lens centre at (6.5, 6.5). The radius is 4
        // and half the pen is 0.8, so the two strokes join without a gap.
        p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
    });
}

void trashSymbol(const QString& name, QColor color) {
    save(name, {16, 16}, [&](QPainter& p, QSizeF) {
        p.setPen(pen(color, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(3, 4), QPointF(13, 4));
        p.drawLine(QPointF(6.5, 4), QPointF(6.5, 2.5));
        p.drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
        p.drawLine(QPointF(9.5, 2.5), QPointF(9.5, 4));
        // The body's top edge lies on the lid line at y = 4, so the bin reads as one closed shape.
        p.drawRoundedRect(QRectF(4.5, 4, 7, 9.5), 1, 1);
        p.drawLine(QPointF(7, 6.5), QPointF(7, 11));
        p.drawLine(QPointF(9, 6.5), QPointF(9, 11));
    });
}

void drawAll() {
    const QColor light(0xDA, 0xDA, 0xDA), grey(0x8A, 0x8A, 0x8A), blue(0x0F, 0x7F, 0xFF);

    // The welcome window's background: dark with a soft blue glow at the top left.
    save(QStringLiteral("Main520"), {520, 360}, [&](QPainter& p, QSizeF s) {
        p.fillRect(QRectF(QPointF(0, 0), s), QColor(0x2C, 0x2C, 0x2C));
        QRadialGradient g(QPointF(60, 40), 320);
        g.setColorAt(0, QColor(0x1E, 0x3A, 0x5F, 150));
        // The last stop is fully transparent and also applies beyond the 320 point radius, so the
        // glow fades into the flat fill instead of ending at a visible rim.
        g.setColorAt(1, QColor(0x2C, 0x2C, 0x2C, 0));
        p.fillRect(QRectF(QPointF(0, 0), s), g);
    });

    // The application's mark: a blue rounded square with a white play triangle and a film edge.
    save(QStringLiteral("Logo160"), {80, 80}, [&](QPainter& p, QSizeF s) {
        QLinearGradient g(0, 0, s.width(), s.height());
        g.setColorAt(0, QColor(0x2E, 0x9B, 0xFF));
        g.setColorAt(1, QColor(0x00, 0x5B, 0xD6));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(2, 2, s.width() - 4, s.height() - 4), 18, 18);
        QPainterPath tri;
        tri.moveTo(31, 22);
        tri.lineTo(60, 40);
        tri.lineTo(31, 58);
        tri.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(tri);
        p.setBrush(QColor(255, 255, 255, 120));
        // Four holes 13 points apart start at y = 16, 29, 42 and 55. The last ends at 62, inside
        // the square, and their right edge at 19 stays clear of the triangle at 31.
        for (int i = 0; i < 4; ++i) {
            p.drawRoundedRect(QRectF(12, 16 + i * 13, 7, 7), 1.5, 1.5);
        }
    });

    // The suffix completes the file name, so the loop writes six cards, such as
    // btnNewProject_Normal.png and btnOpenProject_Down.png.
    const struct {
        const char* suffix;
        QColor face, edge, symbol;
    } states[] = {{"_Normal", QColor(0x1F, 0x1F, 0x1F), QColor(0x3A, 0x3A, 0x3A), light},
                  {"_On", QColor(0x26, 0x2C, 0x35), blue, Qt::white},
                  {"_Down", QColor(0x17, 0x1C, 0x24), blue, blue}};
    for (const auto& st : states) {
        card(QStringLiteral("btnNewProject") + QLatin1String(st.suffix), st.face, st.edge,
             [&](QPainter& p, QPointF c) { plusSymbol(p, c, st.symbol); });
        card(QStringLiteral("btnOpenProject") + QLatin1String(st.suffix), st.face, st.edge,
             [&](QPainter& p, QPointF c) { folderSymbol(p, c, st.symbol, 1.0); });
    }

    save(QStringLiteral("btnCombobox_Normal"), {26, 26}, [&](QPainter& p, QSizeF) {
        p.setPen(pen(light, 1.6));
        p.drawLine(QPointF(9, 11), QPointF(13, 15));
        p.drawLine(QPointF(13, 15), QPointF(17, 11));
    });
    save(QStringLiteral("btnHomepage_Normal"), {16, 16}, [&](QPainter& p, QSizeF) {
        p.setPen(pen(light, 1.3));
        p.setBrush(Qt::NoBrush);
        QPainterPath roof;
        roof.moveTo(2, 8);
        roof.lineTo(8, 2.5);
        roof.lineTo(14, 8);
        p.drawPath(roof);
        p.drawRect(QRectF(4, 7.5, 8, 6));
        p.drawLine(QPointF(8, 13.5), QPointF(8, 10));
    });
    crossSymbol(QStringLiteral("btnCloseApp_Normal"), grey, {});
    crossSymbol(QStringLiteral("btnCloseApp_On"), light, {});
    crossSymbol(QStringLiteral("btnCloseApp_Down"), Qt::white, QColor(0x3A, 0x3A, 0x3A));
    searchSymbol(QStringLiteral("btnSearch_Normal"), grey);
    searchSymbol(QStringLiteral("btnSearch_On"), light);
    searchSymbol(QStringLiteral("btnSearch_Down"), blue);
    trashSymbol(QStringLiteral("ico_delete_normal"), grey);
    trashSymbol(QStringLiteral("ico_delete_On"), light);
    trashSymbol(QStringLiteral("ico_delete_Down"), QColor(0xE0, 0x50, 0x50));

    // The empty recent list: a faint clapper board.
    save(QStringLiteral("welcome_placeholder_image"), {126, 43}, [&](QPainter& p, QSizeF s) {
        const QColor c(0x50, 0x50, 0x50);
        p.setPen(pen(c, 1.5));
        p.setBrush(Qt::NoBrush);
        // Centres the 44 point wide board: 126 / 2 - 22 = 41, so it spans 41 to 85.
        const double x = s.width() / 2 - 22;
        p.drawRoundedRect(QRectF(x, 14, 44, 27), 3, 3);
        p.drawLine(QPointF(x, 14), QPointF(x + 40, 3));
        for (int i = 1; i < 4; ++i) {
            // The raised arm climbs 11 points over 40, about 3 per step of 11. Starting each
            // stripe 2.75 higher per step keeps its top just under the arm: at i = 1 it runs from
            // (52, 11.25) to (57, 14).
            p.drawLine(QPointF(x + i * 11, 14 - i * 2.75), QPointF(x + i * 11 + 5, 14));
        }
    });

    save(QStringLiteral("welcome_button_normal"), {14, 14}, [&](QPainter& p, QSizeF) {
        p.setPen(pen(grey, 1));
        p.setBrush(Qt::NoBrush);
        // With its 1 point pen this outline covers 1 to 13, the same extent as the filled box of
        // the selected picture, so the box keeps its size when the state changes.
        p.drawRoundedRect(QRectF(1.5, 1.5, 11, 11), 2, 2);
    });
    save(QStringLiteral("welcome_button_selected"), {14, 14}, [&](QPainter& p, QSizeF) {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawRoundedRect(QRectF(1, 1, 12, 12), 2, 2);
        p.setPen(pen(Qt::white, 1.5));
        p.drawLine(QPointF(4, 7), QPointF(6.2, 9.3));
        p.drawLine(QPointF(6.2, 9.3), QPointF(10.2, 4.8));
    });
    save(QStringLiteral("btnSmallBrowser_On"), {24, 24}, [&](QPainter& p, QSizeF) {
        folderSymbol(p, QPointF(12, 12), light, 0.45);
    });
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: zv-ui-images <output folder>\n");
        return 2;
    }
    gOut = QString::fromLocal8Bit(argv[1]);
    // Creates missing parent folders too. It must come before drawAll, because saving an image
    // does not create its folder.
    QDir().mkpath(gOut);
    drawAll();
    return 0;
}
