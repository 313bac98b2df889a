#pragma once
#include "kit/ZVModal.h"

#include <QString>
#include <vector>

class QListWidget;
class QComboBox;

// The sample texts shipped with the editor ("TTSSampleText.plist"), by category.
struct TTSSampleCellModel {
    QString titleString;
    QString contentString;
};
struct TTSSampleTypeModel {
    QString sampleTextType;
    std::vector<TTSSampleCellModel> sampleTextArray;
};

// Picks one sample text: a category, then a sample; OK hands its text back.
class ZVTTSSamplePicker : public ZVModalDialog {
    Q_OBJECT
public:
    explicit ZVTTSSamplePicker(QWidget* parent = nullptr);
    static std::vector<TTSSampleTypeModel> loadSamples(const QString& path);
    static QString samplesPath();
    QString selectedText() const { return selectedText_; }
    QComboBox* categoryBox() const { return categoryBox_; }
    QListWidget* list() const { return list_; }
    const std::vector<TTSSampleTypeModel>& categories() const { return categories_; }

private:
    void showCategory(int index);
    std::vector<TTSSampleTypeModel> categories_;
    QComboBox* categoryBox_ = nullptr;
    QListWidget* list_ = nullptr;
    QString selectedText_;
};
