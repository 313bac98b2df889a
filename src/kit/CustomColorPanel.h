#pragma once

#include <QColor>
#include <QColorDialog>

#include <cstdint>
#include <functional>

class ZVButton;

// The colour panel run modally with the kit's OK and Cancel in a 55-point strip at its bottom; OK hands
// the chosen colour to okBlock. One shared panel serves the process.
class CustomColorPanel : public QColorDialog {
    Q_OBJECT
public:
    using OkBlock = std::function<void(std::uint32_t packed, const QColor& color)>;

    static CustomColorPanel* shareInstance();

    // Red in the second byte, green in the third, blue in the top byte, the low byte 0.
    static std::uint32_t packedValue(const QColor& color);

    OkBlock okBlock() const { return okBlock_; }
    void setOkBlock(OkBlock block) { okBlock_ = std::move(block); }
    ZVButton* colorOkButton();
    ZVButton* colorCancelButton();
    QWidget* buttonStrip() const { return strip_; }

    // Presents the panel window-modally over `parent` (the active window when none); returns when it has
    // closed. OK reports the colour; Cancel, Escape and the title bar's close report nothing.
    void initView(QWidget* parent = nullptr);

    void colorPanelOKAction();
    void closeColorPanel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CustomColorPanel(QWidget* parent = nullptr);
    void layoutStrip();

    OkBlock okBlock_;
    ZVButton* okButton_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
    QWidget* strip_ = nullptr;
};
