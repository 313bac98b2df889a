/*
 * Adapts Qt's own colour dialog to the kit by replacing its buttons with a strip holding two
 * custom ones. Each presentation moves the single shared panel to the right owner and runs it
 * modally. The buttons and the Return key end it through done(), and the callback given to the
 * modal run hands the colour on in packed form and as a QColor.
 */
#include "kit/CustomColorPanel.h"

#include "kit/ZVButton.h"
#include "kit/ZVModal.h"

#include <QBoxLayout>
#include <QKeyEvent>

namespace {
constexpr int kStripHeight = 55;
const QColor kGrey204(204, 204, 204);
} // namespace

CustomColorPanel* CustomColorPanel::shareInstance() {
    // Kept for the life of the process, as the platform keeps its shared panel.
    static CustomColorPanel* panel = new CustomColorPanel;
    return panel;
}

CustomColorPanel::CustomColorPanel(QWidget* parent) : QColorDialog(parent) {
    // The non-native dialog is built from Qt widgets and has a layout that can take the strip;
    // NoButtons leaves out its standard buttons.
    setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
    strip_ = new QWidget(this);
    strip_->setFixedHeight(kStripHeight);
    strip_->installEventFilter(this);
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        box->addWidget(strip_);
    }
    // Both buttons are created now because layoutStrip uses them without a null check, and the
    // strip may be resized as soon as the panel is laid out.
    colorOkButton();
    colorCancelButton();
}

// Alpha is read but not packed, and fractions are cut off. Pure red gives 255 * 256 = 65280; pure
// blue gives 255 * 16777216 = 4278190080, which still fits in 32 unsigned bits.
std::uint32_t CustomColorPanel::packedValue(const QColor& color) {
    float r = 0, g = 0, b = 0, a = 1;
    color.toRgb().getRgbF(&r, &g, &b, &a);
    const auto byte = [](float f) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(f * 255)); };
    return byte(r) * 256u + byte(g) * 65536u + byte(b) * 16777216u;
}

ZVButton* CustomColorPanel::colorOkButton() {
    if (!okButton_) {
        okButton_ = ZVModal::makeButton(
            strip_, QStringLiteral("确定"),
            {kGrey204, QColor(15, 127, 255), QColor(15, 127, 255), QColor(0, 114, 255), QColor(0, 114, 255), 3}, 12);
        connect(okButton_, &QAbstractButton::clicked, this, [this] { colorPanelOKAction(); });
    }
    return okButton_;
}

ZVButton* CustomColorPanel::colorCancelButton() {
    if (!cancelButton_) {
        cancelButton_ = ZVModal::makeButton(
            strip_, QStringLiteral("取消"),
            {kGrey204, QColor(153, 153, 153), QColor(38, 135, 255), QColor(38, 135, 255), QColor(38, 135, 255), 3}, 12);
        connect(cancelButton_, &QAbstractButton::clicked, this, [this] { closeColorPanel(); });
    }
    return cancelButton_;
}

void CustomColorPanel::layoutStrip() {
    const int w = strip_->width();
    // Positions count from the right edge: in a strip 300 wide OK starts at 240 and Cancel at 180,
    // with 10 between them.
    okButton_->setGeometry(w - 10 - 50, 10, 50, 26);
    cancelButton_->setGeometry(w - 70 - 50, 10, 50, 26);
}

bool CustomColorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == strip_ && event->type() == QEvent::Resize) {
        layoutStrip();
    }
    return QColorDialog::eventFilter(watched, event);
}

void CustomColorPanel::initView(QWidget* parent) {
    QWidget* owner = parent ? parent : ZVModal::defaultParent();
    if (owner != parentWidget() && owner != this) {
        // The flags are passed along because setParent with a parent alone would turn the panel
        // from a window into an embedded child. The test above also keeps the panel from becoming
        // its own parent.
        setParent(owner, windowFlags());
    }
    ZVModal::run(this, [this] {
        if (okBlock_) {
            const QColor color = currentColor();
            okBlock_(packedValue(color), color);
        }
    });
}

void CustomColorPanel::colorPanelOKAction() {
    done(QDialog::Accepted);
}

void CustomColorPanel::closeColorPanel() {
    done(QDialog::Rejected);
}

void CustomColorPanel::keyPressEvent(QKeyEvent* event) {
    // Return is OK here, never one of the panel's own push buttons.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        colorPanelOKAction();
        return;
    }
    QColorDialog::keyPressEvent(event);
}
