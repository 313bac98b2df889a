#pragma once
#include "kit/ZVModal.h"
#include "speech/ZVTTSPickerBars.h"

#include <QString>
#include <vector>

class QListWidget;
class ZVGraphicButton;

// The sample texts shipped with the editor ("TTSSampleText.plist"), by category.
struct TTSSampleCellModel {
    QString titleString;
    QString contentString;
};
struct TTSSampleTypeModel {
    QString sampleTextType;
    std::vector<TTSSampleCellModel> sampleTextArray;
};

// Picks one sample text: a category on the category bar (or with its arrows), then a sample; OK
// hands its text back.
class ZVTTSSamplePicker : public ZVModalDialog, public ZVTTSSampleToolViewDelete {
    Q_OBJECT
public:
    // `path` empty: the shipped samples.
    explicit ZVTTSSamplePicker(QWidget* parent = nullptr, const QString& path = {});
    static std::vector<TTSSampleTypeModel> loadSamples(const QString& path);
    static QString samplesPath();
    QString selectedText() const { return selectedText_; }
    ZVTTSSampleToolView* toolView() const { return toolView_; }
    ZVGraphicButton* leftButton() const { return leftButton_; }
    ZVGraphicButton* rightButton() const { return rightButton_; }
    QListWidget* list() const { return list_; }
    int selectedIndex() const { return selectedIndex_; }
    const std::vector<TTSSampleTypeModel>& categories() const { return categories_; }

    void sampleToolViewClickedAtIndex(ZVTTSSampleToolView*, int index) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows category `index`; one outside the list is stored and changes nothing else.
    void setSelectedIndex(int index);
    // The arrows: one step, stopping at the first and the last category.
    void step(int direction);
    std::vector<TTSSampleTypeModel> categories_;
    ZVGraphicButton* leftButton_ = nullptr;
    ZVTTSSampleToolView* toolView_ = nullptr;
    ZVGraphicButton* rightButton_ = nullptr;
    QListWidget* list_ = nullptr;
    QWidget* buttons_ = nullptr;
    QString selectedText_;
    int selectedIndex_ = 0;
};
