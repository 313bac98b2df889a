#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class ZVButton;
class ZVEditSegmentView;

class ZVEditSegmentViewDelegate {
public:
    virtual ~ZVEditSegmentViewDelegate() = default;
    virtual void editSegmentView(ZVEditSegmentView* view, qint64 clickedAtIndex) {}
};

// The row of tab buttons above the clip editor's pages (also the text side panel's tab row): one
// button per EditTabItemType, centred, 95 points a tab, one selected; picks go to the delegate.
class ZVEditSegmentView : public QWidget {
    Q_OBJECT
public:
    explicit ZVEditSegmentView(QWidget* parent = nullptr);
    ~ZVEditSegmentView() override;

    const QList<quint64>& titleTypeArray() const { return titleTypeArray_; }
    // Rebuilds the buttons, the one at currentTag selected (set the tag first).
    void setTitleTypeArray(const QList<quint64>& types);
    qint64 currentTag() const { return currentTag_; }
    // Stores the index only; the buttons' looks follow at the next setTitleTypeArray.
    void setCurrentTag(qint64 tag) { currentTag_ = tag; }
    QString title() const { return title_; }
    ZVEditSegmentViewDelegate* mDelegate() const { return delegate_; }
    void setMDelegate(ZVEditSegmentViewDelegate* delegate) { delegate_ = delegate; }

    const QList<ZVButton*>& buttons() const { return buttons_; }
    QWidget* contentView() const { return contentView_; }

    // A button's pick, as a click on it does.
    void clickButton(ZVButton* button);

    // The centred content's frame and button i's frame for n tabs in a bar of `size`: 95 points a
    // tab, less when the bar is narrower than the tabs need.
    static double tabWidth(int n, double barWidth);
    static QRectF contentFrame(int n, const QSizeF& size);
    static QRectF buttonFrame(int i, int n, const QSizeF& size);
    // The type size (points) of the titles: 12, or smaller down to 8 where the bar cannot hold
    // every title whole at 12.
    static constexpr int kTitlePointSize = 12;
    static constexpr int kMinTitlePointSize = 8;
    static constexpr double kTitlePadding = 8;
    static int titlePointSize(const QStringList& titles, const QSizeF& size);
    static QList<double> titleWidths(const QStringList& titles, int points);
    // The tabs' frames for titles of these widths: the equal frames above when every title fits
    // them, else tabs as wide as their titles, sharing out what room is left.
    static QList<QRectF> tabFrames(const QList<double>& titleWidths, const QSizeF& size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();
    void ChangeLoanguage();

    QList<quint64> titleTypeArray_;
    qint64 currentTag_ = 0;
    QString title_;
    QList<ZVButton*> buttons_;
    QWidget* contentView_ = nullptr;
    ZVEditSegmentViewDelegate* delegate_ = nullptr;
};
