#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

// The layout rules of styled caption text, shared by the caption pictures and the text views that
// edit them, so that a box on screen and its picture agree: lines break only at newline
// characters; each line is its own paragraph with 5 points of spacing before and after it and a
// line gap of 0.05 × the font size; margins are a quarter of the font size left and right and a
// tenth above and below.
class ZVCaptionLayout {
public:
    struct Style {
        QString family;       // resolved family (ZVFontTool::resolveFamily)
        double fontSize = 40; // pixels
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int alignment = 0;            // 0 left, 1 centre, 2 right
        QColor textColor = Qt::white; // alpha already applied
        QColor boldColor = Qt::white;
        double strokeWidth = 0; // percent of the font size; 0 or less: no outline
        QColor strokeColor = Qt::white;
        bool shadow = false;
        QColor shadowColor = Qt::black;
    };

    struct Line {
        QPainterPath glyphs; // the glyph outlines at their place in the picture
        QRectF underline;    // empty without underline
        double ascent = 0;
        double descent = 0;
        double width = 0;
        // Where the line sits in the picture and which characters of the text it holds (UTF-16
        // units, its newline excluded); caretX[i] is the x of the caret before character start + i.
        double top = 0;
        int start = 0;
        int length = 0;
        QVector<double> caretX;
    };

    ZVCaptionLayout(const QString& text, const Style& style);

    // Empty text lays out one space; a text ending with a newline gets a space on its last line.
    static QString laidOutText(const QString& text);

    const QVector<Line>& lines() const { return lines_; }
    // Size of the whole picture in pixels (text plus margins).
    QSize pictureSize() const { return pictureSize_; }
    // Height of the picture in font sizes: 0.2 + 0.05 per extra line + the lines' heights.
    double heightPercentage() const;
    // Draws outline, shadow, bold stroke and fill, in that order, with the picture's top left at
    // the painter's origin.
    void draw(QPainter& painter) const;

    // Caret geometry for text views: the line holding `index` (the first whose range, ends
    // included, contains it; -1 for none), the nearest caret index to a point, and the caret's x.
    int lineForIndex(int index) const;
    int indexAtPoint(QPointF point) const;
    double caretXForIndex(int line, int index) const;

private:
    Style style_;
    QVector<Line> lines_;
    QSize pictureSize_;
};
