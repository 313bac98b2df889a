/*
 * Caption text is turned into glyph outlines, caret positions and a picture size, with one
 * unwrapped line per paragraph. The constructor does all the measuring in two passes: the first
 * stacks the paragraphs and finds the widest, the second adds margins and alignment. Drawing and
 * the caret queries then only read lines_, so they agree on the same picture coordinates. Indexes
 * count in the text returned by laidOutText, which can be one character longer than the text
 * passed in.
 */
#include "text/ZVCaptionLayout.h"

#include "text/ZVFontTool.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kParagraphSpacing = 5;       // after each paragraph
constexpr double kParagraphSpacingBefore = 5; // before each paragraph but the first
constexpr float kLineGap = 0.05f;             // × font size
constexpr float kMarginY = 0.1f;              // × font size
constexpr double kMarginX = 0.25;             // × font size

} // namespace

// The added space gives an empty text, or the empty paragraph after a final newline, a character
// to measure and a place for the caret: "ab\n" is laid out as "ab" and " ".
QString ZVCaptionLayout::laidOutText(const QString& text) {
    if (text.isEmpty()) {
        return QStringLiteral(" ");
    }
    return text.endsWith(QLatin1Char('\n')) ? text + QLatin1Char(' ') : text;
}

ZVCaptionLayout::ZVCaptionLayout(const QString& text, const Style& style) : style_(style) {
    const double s = style.fontSize;
    QFont font = ZVFontTool::captionFont(style.family, s);
    font.setItalic(style.italic);
    const QFontMetricsF metrics(font);
    const double mx = std::ceil(kMarginX * s);
    // 0.1f is slightly more than 0.1, so at size 40 the product lies just above 4 and rounds up to
    // 5. Changing the constant to a double would change picture heights.
    const double my = std::ceil(double(kMarginY) * s);
    const double gap = double(kLineGap) * s;

    const QStringList paragraphs = laidOutText(text).split(QLatin1Char('\n'));
    int start = 0;
    double y = 0;
    double maxWidth = 0;
    for (int i = 0; i < paragraphs.size(); ++i) {
        QTextLayout layout(paragraphs[i], font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine tl = layout.createLine();
        if (tl.isValid()) {
            // The width is far beyond any real caption, so the paragraph stays on one line. It
            // must be set before the line is measured.
            tl.setLineWidth(1e7);
        }
        layout.endLayout();
        Line line;
        line.start = start;
        line.length = int(paragraphs[i].size());
        // The extra one counts the newline: in "ab\ncd" the lines start at 0 and 3.
        start += line.length + 1;
        if (tl.isValid()) {
            line.ascent = tl.ascent();
            line.descent = tl.descent();
            line.width = tl.naturalTextWidth();
            if (i > 0) {
                y += kParagraphSpacing + kParagraphSpacingBefore + gap;
            }
            line.top = y;
            const double baseline = y + line.ascent;
            // One more entry than there are characters, for the caret after the last one.
            for (int c = 0; c <= line.length; ++c) {
                line.caretX.push_back(tl.cursorToX(c));
            }
            for (const QGlyphRun& run : layout.glyphRuns()) {
                const QRawFont raw = run.rawFont();
                const QVector<quint32> indexes = run.glyphIndexes();
                const QVector<QPointF> positions = run.positions();
                for (int g = 0; g < indexes.size(); ++g) {
                    QPainterPath glyph = raw.pathForGlyph(indexes[g]);
                    // Glyph positions are relative to a layout whose only line lies at the top,
                    // with its baseline at the ascent. Taking the ascent off and adding the
                    // baseline moves them to this paragraph's place in the stack.
                    glyph.translate(positions[g].x(), positions[g].y() - tl.ascent() + baseline);
                    line.glyphs.addPath(glyph);
                }
            }
            if (style.underline) {
                const double thickness = std::max(1.0, metrics.lineWidth());
                line.underline = QRectF(0, baseline + metrics.underlinePos(), line.width, thickness);
            }
            y += line.ascent + line.descent;
        }
        maxWidth = std::max(maxWidth, line.width);
        lines_.push_back(line);
    }
    const int wp = static_cast<int>(std::ceil(maxWidth + 2 * mx));
    const int hp = static_cast<int>(std::ceil(y + 2 * my));
    pictureSize_ = QSize(std::max(1, wp), std::max(1, hp));
    // Lines sit in the text rectangle at (mx, my), each aligned within its width.
    const double textWidth = std::ceil(pictureSize_.width() - 2 * mx);
    // Alignment needs the widest line, so it waits for this second pass. With margins of 10 and a
    // widest line of 100.3, the picture is 121 wide and the text area 101; a centred line of width
    // 50 starts at 10 + 25.5 = 35.5. Glyphs, carets and underline must all move together, or the
    // caret would drift from the text.
    for (Line& line : lines_) {
        double x = mx;
        if (style.alignment == 1) {
            x += (textWidth - line.width) / 2;
        } else if (style.alignment == 2) {
            x += textWidth - line.width;
        }
        line.glyphs.translate(x, my);
        line.top += my;
        for (double& cx : line.caretX) {
            cx += x;
        }
        if (!line.underline.isEmpty()) {
            line.underline.translate(x, my);
        }
    }
}

// The height as a multiple of the font size: two lines of 1.2 each give 0.2 + 0.05 + 2.4 = 2.65.
// The fixed spacing between paragraphs is not part of it.
double ZVCaptionLayout::heightPercentage() const {
    const double s = style_.fontSize > 0 ? style_.fontSize : 1;
    double sum = 0;
    for (const Line& line : lines_) {
        sum += (line.ascent + line.descent) / s;
    }
    const float extra = 0.05f * float(std::max<qsizetype>(0, lines_.size() - 1));
    return 0.2f + extra + sum;
}

void ZVCaptionLayout::draw(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = style_.fontSize;
    QPainterPath all;
    for (const Line& line : lines_) {
        all.addPath(line.glyphs);
        if (!line.underline.isEmpty()) {
            all.addRect(line.underline);
        }
    }
    // With winding fill, overlapping glyphs and the underline stay solid, where the odd-even rule
    // would cut holes.
    all.setFillRule(Qt::WindingFill);
    auto stroke = [&](const QPainterPath& path, double percent, const QColor& colour, QPointF offset) {
        QPen pen(colour, percent / 100.0 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.strokePath(path.translated(offset), pen);
    };
    // The outline goes under everything and casts no shadow.
    if (style_.strokeWidth > 0) {
        // Widths are percentages of the font size, and bold is itself a stroke of 4 percent. The
        // outline is widened by the same 4 so that it still shows around bold text: width 6 at
        // size 50 gives a pen of 5, half of it outside the glyph edge.
        stroke(all, style_.strokeWidth + (style_.bold ? 4 : 0), style_.strokeColor, {});
    }
    if (style_.shadow) {
        const QPointF offset(1, 0);
        if (style_.bold) {
            stroke(all, 4, style_.shadowColor, offset);
        }
        p.fillPath(all.translated(offset), style_.shadowColor);
    }
    if (style_.bold) {
        stroke(all, 4, style_.boldColor, {});
    }
    p.fillPath(all, style_.textColor);
    p.restore();
}

int ZVCaptionLayout::lineForIndex(int index) const {
    for (int i = 0; i < lines_.size(); ++i) {
        // Both ends belong to the line, and the next one starts one index later, so no index fits
        // two lines. In "ab\ncd", 2 is the end of the first line, 3 the start of the second, and 6
        // gives -1.
        if (index >= lines_[i].start && index <= lines_[i].start + lines_[i].length) {
            return i;
        }
    }
    return -1;
}

double ZVCaptionLayout::caretXForIndex(int line, int index) const {
    if (line < 0 || line >= lines_.size() || lines_[line].caretX.isEmpty()) {
        return 0;
    }
    const Line& l = lines_[line];
    // The index counts from the start of the whole text and is clamped to the line, so one past
    // its end gives the end caret.
    return l.caretX[std::clamp(index - l.start, 0, int(l.caretX.size()) - 1)];
}

int ZVCaptionLayout::indexAtPoint(QPointF point) const {
    if (lines_.isEmpty()) {
        return 0;
    }
    // The line under the point, or the nearest one above or below the text.
    int li = int(lines_.size()) - 1;
    for (int i = 0; i < lines_.size(); ++i) {
        // Only the lower edge is tested, so the gap between two paragraphs belongs to the lower
        // one.
        if (point.y() < lines_[i].top + lines_[i].ascent + lines_[i].descent) {
            li = i;
            break;
        }
    }
    const Line& l = lines_[li];
    int best = 0;
    for (int c = 1; c < l.caretX.size(); ++c) {
        // The strict comparison keeps the earlier caret on a tie: with carets at 10 and 20, x 15
        // gives the first.
        if (std::abs(l.caretX[c] - point.x()) < std::abs(l.caretX[best] - point.x())) {
            best = c;
        }
    }
    return l.start + best;
}
