/*
 * A framed plain text box is tied to one caption piece. Text from a piece, a param or the language
 * table goes in through showText, which raises showing_ so that the resulting textChanged signal
 * is not taken for typing. Typed text takes the other path, through textDidChange into the piece,
 * and is then announced. The title label is made only on request, and resizeEvent lays out the
 * frame with or without it. The language observer captures this view, so the destructor has to
 * remove it.
 */
#include "text/VerbalContentView.h"

#include "data/ZVLanguageManager.h"
#include "kit/ZVLabel.h"
#include "kit/ZVScroller.h"
#include "kit/ZVTextMeasure.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"
#include "text/ZVTextPageParts.h"

#include <QPlainTextEdit>
#include <QTextCursor>

VerbalContentView::VerbalContentView(QWidget* parent) : QWidget(parent) {
    contentBorderView_ = new QWidget(this);
    contentBorderView_->setObjectName(QStringLiteral("contentBorderView"));
    // The rule is bound to the frame's object name, because a rule without a selector would
    // cascade to the text view inside and give it a border too.
    contentBorderView_->setStyleSheet(
        QStringLiteral("#contentBorderView { background: rgb(33,30,30); border: 1px solid rgb(147,147,147); }"));
    contentTextView_ = new QPlainTextEdit(contentBorderView_);
    contentTextView_->setObjectName(QStringLiteral("contentTextView"));
    contentTextView_->setFrameShape(QFrame::NoFrame);
    contentTextView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentTextView_->setVerticalScrollBar(new ZVScroller(Qt::Vertical, contentTextView_));
    contentTextView_->setFont(ZVTextMeasure::systemFont(14));
    contentTextView_->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: rgb(33,30,30); color: rgb(147,147,147); selection-background-color: "
        "rgb(0,114,255); }"));
    showText(localizedString(QStringLiteral("DefaultTextContent")));
    connect(contentTextView_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) {
            textDidChange();
        }
    });
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { ChangeLoanguage(); });
}

VerbalContentView::~VerbalContentView() {
    zv::NotificationCenter::defaultCenter().removeObserver(this);
}

ZVLabel* VerbalContentView::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = new ZVLabel(this);
        titleLabel_->setFont(ZVTextMeasure::systemFont(12));
        titleLabel_->setTextColor(QColor(147, 147, 147));
        titleLabel_->setMaximumNumberOfLines(1);
        titleLabel_->setStringValue(localizedString(QStringLiteral("TextContent")));
        titleLabel_->resize(200, 15);
        // Creating the label does not resize this view, so the layout is run by hand to move the
        // box from 0 down to 18. Null works because the handler never reads its event.
        resizeEvent(nullptr);
    }
    return titleLabel_;
}

void VerbalContentView::showText(const QString& text) {
    // setPlainText emits textChanged before it returns, so the flag must be up around the call;
    // otherwise loaded text would be written back to the piece and announced as an edit.
    showing_ = true;
    contentTextView_->setPlainText(text);
    contentTextView_->moveCursor(QTextCursor::End);
    showing_ = false;
}

void VerbalContentView::setTextModel(const std::shared_ptr<ZVSubtitleTextModel>& piece) {
    textModel_ = piece;
    if (piece && !piece->textContent().isEmpty()) {
        showText(piece->textContent());
    }
}

void VerbalContentView::setParam(const SubtitleParamPtr& param) {
    param_ = param;
    if (param && !param->textContent().isEmpty()) {
        showText(param->textContent());
    }
}

void VerbalContentView::textDidChange() {
    if (!textModel_) {
        return;
    }
    // The piece is updated before it is announced, since listeners receive the piece itself and
    // read the text from it.
    textModel_->setTextContent(contentTextView_->toPlainText());
    postSubtitleChangeTextModelNotification(textModel_);
}

void VerbalContentView::postSubtitleChangeTextModelNotification(const std::shared_ptr<ZVSubtitleTextModel>& piece) {
    ZVTextPageParts::postTextModelChanged(piece);
}

void VerbalContentView::ChangeLoanguage() {
    // The box keeps the piece's own text: only a box that shows no piece takes the new default text.
    if (!textModel_ || textModel_->textContent().isEmpty()) {
        // Shown, not stored: the piece stays empty, so a later language change can replace the
        // default text again.
        showText(localizedString(QStringLiteral("DefaultTextContent")));
    }
    if (titleLabel_) {
        titleLabel_->setStringValue(localizedString(QStringLiteral("TextContent")));
    }
    update();
}

void VerbalContentView::resizeEvent(QResizeEvent*) {
    // The title, once asked for, sits above the framed box.
    const int top = titleLabel_ ? 18 : 0;
    if (titleLabel_) {
        titleLabel_->setGeometry(0, 0, std::min(200, width()), 15);
    }
    // With a title, a 200 by 100 view gives a box at y 18 that is 82 high. The text view is placed
    // in the box's own coordinates, inset by 3 on each side to 194 by 76, which keeps the border
    // visible.
    const QRect box(0, top, width(), std::max(0, height() - top));
    contentBorderView_->setGeometry(box);
    contentTextView_->setGeometry(QRect(QPoint(0, 0), box.size()).adjusted(3, 3, -3, -3));
}
