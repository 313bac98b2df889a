#pragma once

#include "editing/ZVEditPage.h"

#include <QPointer>

#include <vector>

class QScrollArea;
class ZVEditBlendItem;

// One choice of a blend or mask grid: the engine's blend code or the mask picture's name.
struct ZVEditBlendModel {
    qint64 type = 0;
    QString imageString;
    QString titleString;
    bool isSelected = false;
};

struct ZVEditMaskImageModel {
    QString titleString;
    QString imageString;
    QString maskImageString;
    bool isSelected = false;
};

class ZVEditBlendItemDelegate {
public:
    virtual ~ZVEditBlendItemDelegate() = default;
    virtual void blendItemCilcked(ZVEditBlendItem* item) {}
};

// A grid cell: a thumbnail (a mask picture, or a sample of the blend mode drawn with the same
// kind of mode) and its title; a blue border while chosen or under the pointer.
class ZVEditBlendItem : public QWidget {
    Q_OBJECT
public:
    ZVEditBlendItem(QWidget* parent = nullptr);
    void setBlendModel(const ZVEditBlendModel& model);
    void setMaskImageModel(const ZVEditMaskImageModel& model);
    void setIsSelected(bool selected);
    bool isSelected() const { return isSelected_; }
    int viewTag() const { return viewTag_; }
    void setViewTag(int tag) { viewTag_ = tag; }
    void setMDelegate(ZVEditBlendItemDelegate* d) { delegate_ = d; }
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage picture_;
    QString title_;
    qint64 blendType_ = -1;
    bool isSelected_ = false;
    bool hovered_ = false;
    int viewTag_ = 0;
    ZVEditBlendItemDelegate* delegate_ = nullptr;
};

// The shared grid of the blend and mask pages: cells 110 x 114 in rows, read from a property list
// of the interface language, re-read when the language changes.
class ZVEditGridPage : public ZVEditPage, public ZVEditBlendItemDelegate {
    Q_OBJECT
public:
    explicit ZVEditGridPage(QWidget* parent = nullptr);
    ~ZVEditGridPage() override;

    void setMedia(const VEMediaPtr& media, const VEMediaPtr& originMedia) override;
    void blendItemCilcked(ZVEditBlendItem* item) override;

    int count() const { return int(items_.size()); }
    ZVEditBlendItem* item(int index) const { return items_[size_t(index)]; }
    // The index of the marked cell, -1 when none is.
    int selectedIndex() const;
    const VEMediaPtr& media() const { return media_; }
    void initData();

protected:
    // The list's name for the language, its entries made into cells, the entry a record holds.
    virtual QString listName(bool english) const = 0;
    virtual void readEntries(const QVariantList& list) = 0;
    virtual int entryCount() const = 0;
    virtual int entryIndexOf(const VEMedia& media) const = 0;
    virtual void fillItem(ZVEditBlendItem* item, int index) = 0;
    // Writes entry `index` into the record and the engine.
    virtual void applyEntry(int index) = 0;
    void mark(int index);
    void resizeEvent(QResizeEvent* event) override;

    VEMediaPtr media_;

private:
    void rebuildItems();
    void layoutItems();

    QScrollArea* scrollView_ = nullptr;
    QWidget* collectionView_ = nullptr;
    std::vector<ZVEditBlendItem*> items_;
};

// The blend page of a picture-in-picture clip: the engine's blend modes.
class ZVEditBlendView : public ZVEditGridPage {
    Q_OBJECT
public:
    explicit ZVEditBlendView(QWidget* parent = nullptr);
    void resetParameters() override;
    void cancelParameters(const ZVTrackMaterialModelPtr& model, const VEMediaPtr& originMedia,
                          const VEAudioPtr& originAudio) override;
    const std::vector<ZVEditBlendModel>& dataSourceArray() const { return data_; }

protected:
    QString listName(bool english) const override;
    void readEntries(const QVariantList& list) override;
    int entryCount() const override { return int(data_.size()); }
    int entryIndexOf(const VEMedia& media) const override;
    void fillItem(ZVEditBlendItem* item, int index) override;
    void applyEntry(int index) override;

private:
    std::vector<ZVEditBlendModel> data_;
};

// The mask page of a picture-in-picture clip: shaped pictures that hide parts of the clip.
class ZVEditMaskImageView : public ZVEditGridPage {
    Q_OBJECT
public:
    explicit ZVEditMaskImageView(QWidget* parent = nullptr);
    void resetParameters() override;
    void cancelParameters(const ZVTrackMaterialModelPtr& model, const VEMediaPtr& originMedia,
                          const VEAudioPtr& originAudio) override;
    const std::vector<ZVEditMaskImageModel>& dataSourceArray() const { return data_; }
    // Hands the record's mask to the engine: the picture of that name, or none for an empty name.
    static void sendMask(const VEMedia& media);

protected:
    QString listName(bool english) const override;
    void readEntries(const QVariantList& list) override;
    int entryCount() const override { return int(data_.size()); }
    int entryIndexOf(const VEMedia& media) const override;
    void fillItem(ZVEditBlendItem* item, int index) override;
    void applyEntry(int index) override;

private:
    std::vector<ZVEditMaskImageModel> data_;
};
