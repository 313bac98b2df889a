#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

class QPushButton;
class QScrollArea;
class QStackedWidget;
class ZVExportFormatCell;
class ZVExportFormatView;
class ZVExportTabView;

class ZVExportFormatCellDelegate {
public:
    virtual ~ZVExportFormatCellDelegate() = default;
    virtual void formatCellClicked(ZVExportFormatCell* cell, bool selected) {}
};

// One container tile: its picture in the normal, hover ("_on") or selected look.
class ZVExportFormatCell : public QWidget {
    Q_OBJECT
public:
    explicit ZVExportFormatCell(QWidget* parent = nullptr);
    ZVExportFormatCellDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVExportFormatCellDelegate* d) { delegate_ = d; }
    quint64 exportFormat() const { return exportFormat_; }
    void setExportFormat(quint64 format);
    const QString& imageName() const { return imageName_; }
    // Loads "<name>_normal", "<name>_on" and "<name>_selected" from the images; a missing normal
    // or selected picture is drawn here, a missing hover picture leaves the normal one in place.
    void setImageName(const QString& name);
    qint64 selecteTag() const { return selecteTag_; }
    void setSelecteTag(qint64 tag) { selecteTag_ = tag; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    // The picture shown now.
    const QPixmap& shownImage() const { return *shown_; }
    const QPixmap& imageNormal() const { return imageNormal_; }
    const QPixmap& imageHighlighted() const { return imageHighlighted_; }
    const QPixmap& imageSelected() const { return imageSelected_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showImage(const QPixmap& image);
    ZVExportFormatCellDelegate* delegate_ = nullptr;
    quint64 exportFormat_ = 0;
    QString imageName_;
    qint64 selecteTag_ = 0;
    bool selected_ = false;
    QPixmap imageNormal_, imageHighlighted_, imageSelected_;
    const QPixmap* shown_ = &imageNormal_;
};

class ZVExportFormatViewDelegate {
public:
    virtual ~ZVExportFormatViewDelegate() = default;
    virtual void formatViewSelectedFormat(ZVExportFormatView* view, quint64 format) {}
};

// One page of the chooser: a three-column grid of tiles.
class ZVExportFormatView : public QWidget, public ZVExportFormatCellDelegate {
    Q_OBJECT
public:
    explicit ZVExportFormatView(QWidget* parent = nullptr);
    ZVExportFormatViewDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVExportFormatViewDelegate* d) { delegate_ = d; }
    const QList<quint64>& dataSourceArray() const { return dataSourceArray_; }
    // Builds the tiles for the current width; tile 0 starts selected (nothing reported).
    void setDataSourceArray(const QList<quint64>& codes);
    qint64 selectedIndex() const { return selectedIndex_; }
    // Selects tile k and reports its container, also when k was selected already.
    void setSelectedIndex(qint64 k);
    const QList<ZVExportFormatCell*>& cells() const { return cells_; }
    void formatCellClicked(ZVExportFormatCell* cell, bool selected) override;
    // Tile i's frame in a page of width w.
    static QRectF tileFrame(int i, double w);

private:
    ZVExportFormatViewDelegate* delegate_ = nullptr;
    QList<quint64> dataSourceArray_;
    qint64 selectedIndex_ = 0;
    QScrollArea* scrollView_ = nullptr;
    QWidget* document_ = nullptr;
    QList<ZVExportFormatCell*> cells_;
};

class ZVExportTabViewDelegate {
public:
    virtual ~ZVExportTabViewDelegate() = default;
    virtual void exportTabViewSelectedFormat(ZVExportTabView* view, quint64 format) {}
};

// The container chooser: a video tab (mp4 … gif) and, for material with sound, an audio tab.
class ZVExportTabView : public QWidget, public ZVExportFormatViewDelegate {
    Q_OBJECT
public:
    explicit ZVExportTabView(QWidget* parent = nullptr);
    ZVExportTabViewDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVExportTabViewDelegate* d) { delegate_ = d; }
    bool isContainsAudio() const { return isContainsAudio_; }
    // Adds the audio page (when missing) or removes it; the audio button shows with the page.
    void setIsContainsAudio(bool a);
    qint64 selectedIndex() const { return selectedIndex_; }
    // Shows tab t and reports that page's selected container again.
    void setSelectedIndex(qint64 t);
    QPushButton* videoButton() const { return videoButton_; }
    QPushButton* audioButton() const { return audioButton_; }
    QWidget* lineView() const { return lineView_; }
    ZVExportFormatView* videoFormat() const { return videoFormat_; }
    ZVExportFormatView* audioFormat() const { return audioFormat_; }
    int pageCount() const;
    int currentPage() const;
    void formatViewSelectedFormat(ZVExportFormatView* view, quint64 format) override;
    void ChangeLoanguage();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyTabLook();
    ZVExportTabViewDelegate* delegate_ = nullptr;
    bool isContainsAudio_ = false;
    qint64 selectedIndex_ = 0;
    QPushButton* videoButton_ = nullptr;
    QPushButton* audioButton_ = nullptr;
    QWidget* lineView_ = nullptr;
    QStackedWidget* tabView_ = nullptr;
    ZVExportFormatView* videoFormat_ = nullptr;
    ZVExportFormatView* audioFormat_ = nullptr;
};
