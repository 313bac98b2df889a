#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ZVButton;
class ZVSubtitleEditView;
class ZVSubtitleEditViewItem;
class ZVTrackMaterialView;

// One row of the subtitle list: a subtitle clip's time range and text.
struct ZVSubtitleEditModel {
    bool isSelected = false;
    QString content;
    double startTime = 0;
    double endTime = 0;
    qint64 index = 0;

    double duration() const { return endTime - startTime; }
    // "HH:MM:SS.cc-HH:MM:SS.cc".
    QString timeText() const;
    // Alternating stripes: grey 17 for even rows, 44 for odd ones.
    QColor backgroundColor() const;
};

class ZVSubtitleEditViewDelegate {
public:
    virtual ~ZVSubtitleEditViewDelegate() = default;
    virtual void subtitleEditView(ZVSubtitleEditView*, qint64 selectedIndex) {}
};

// A row of the list: time label, clock button opening the start/duration dialog, the text in place.
class ZVSubtitleEditViewItem : public QWidget {
    Q_OBJECT
public:
    explicit ZVSubtitleEditViewItem(ZVSubtitleEditView* list, QWidget* parent);
    void setModel(const ZVSubtitleEditModel& model);
    const ZVSubtitleEditModel& model() const { return model_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QToolButton* selectdTimeButton() const { return timeButton_; }
    QLineEdit* inputTextField() const { return input_; }
    QColor shownColor() const;
    void ChangeLoanguage();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZVSubtitleEditView* list_;
    ZVSubtitleEditModel model_;
    bool hovered_ = false;
    bool isEditing_ = false;
    QLabel* titleLabel_;
    QToolButton* timeButton_;
    QLineEdit* input_;
};

// The Edit tab of the subtitle panel: every subtitle clip as a row in timeline order. Text and times
// are written into the clip records; the timeline and the preview follow the notifications it posts.
class ZVSubtitleEditView : public QWidget {
    Q_OBJECT
public:
    explicit ZVSubtitleEditView(QWidget* parent = nullptr);
    ~ZVSubtitleEditView() override;

    void setMaterialViewArray(const QList<ZVTrackMaterialView*>& cells);
    void setSubtitleIndex(qint64 index);
    qint64 subtitleIndex() const { return subtitleIndex_; }
    void setMDelegate(ZVSubtitleEditViewDelegate* d) { delegate_ = d; }
    // Shows row `index`'s text from its clip again.
    void reloadDataAtIndex(qint64 index);
    void selectedItemAtIndex(qint64 index);

    const QList<ZVSubtitleEditViewItem*>& items() const { return items_; }
    ZVButton* addNewSubtitleButton() const { return addButton_; }

    // Row callbacks.
    void timeButtonClicked(ZVSubtitleEditViewItem* item);
    void textDidChange(ZVSubtitleEditViewItem* item, const QString& text);
    void endEditing(ZVSubtitleEditViewItem* item, const QString& text);

    // The start/duration dialog; tests answer it themselves. True with the chosen pair on OK.
    using TimeAsker = std::function<bool(double* start, double* duration)>;
    void setTimeAskerForTesting(TimeAsker asker) { timeAsker_ = std::move(asker); }
    void ChangeLoanguage();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildRows();
    ZVTrackMaterialView* cellAt(qint64 index) const;
    void postWithIndex(const QString& name);

    QList<QPointer<ZVTrackMaterialView>> cells_;
    qint64 subtitleIndex_ = -1;
    QList<ZVSubtitleEditViewItem*> items_;
    ZVButton* addButton_;
    QScrollArea* scrollView_;
    QWidget* rowsView_;
    QVBoxLayout* rowsLayout_;
    ZVSubtitleEditViewDelegate* delegate_ = nullptr;
    TimeAsker timeAsker_;
};
