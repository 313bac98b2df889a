#pragma once

#include "library/NetManager.h"
#include "library/SourceCatalogueView.h"

#include <QVariantMap>

#include <functional>
#include <vector>

// One category of an online music or sound catalogue ("/api/v1/typedata").
struct MusicCategoryModel {
    QString musicId; // JSON "id"
    QString name;
    QString icon;
    QString updatetime;
    std::shared_ptr<MaterialAliasModel> alias_list;
    static MusicCategoryModel fromJson(const zv::json::Json& object);
};

// The panel of one online catalogue of the material server: music (type 11, "cloud_music") or
// sound effects (type 12, "audio"). Categories and then each category's items are fetched one
// request after the other; replies are cached and a category whose update time is unchanged is
// read from the cache.
class SourceMusicView : public SourceCatalogueView {
    Q_OBJECT
public:
    // The two server calls (tests wrap them to count requests).
    struct Requests {
        std::function<void(const QVariantMap&, const NetManager::Success&, const NetManager::Failure&)> classify;
        std::function<void(const QVariantMap&, const NetManager::Success&, const NetManager::Failure&)> content;
    };

    explicit SourceMusicView(QWidget* parent = nullptr);

    void setRequests(Requests requests) { requests_ = std::move(requests); }
    // Stores the type and, for 11 and 12, starts loading when nothing is loaded yet.
    void setMaterialType(quint64 type);
    // Categories with the all-items entry first (an empty record).
    const std::vector<MusicCategoryModel>& musicCategoryArray() const { return musicCategoryArray_; }
    bool isLoading() const { return loading_; }

signals:
    // Loading stopped on a failure; `message` is what the user was told.
    void catalogueFailed(const QString& message);

public:
    void sourceMaterialItemCilcked(SourceMaterialItem* item) override;
    void sourceMaterialItemRightClicked(SourceMaterialItem* item, QMouseEvent* event) override;
    using SourceCatalogueView::menuView;
    void menuView(BaseMenuView* menu, int clickedWithType) override;

protected:
    QString categoryTitle(qint64 index) const override;
    bool ignoresSameCategory() const override { return false; }

private:
    QString folder() const;
    void start();
    void buildCategories(const zv::json::Json& reply);
    void loadItems(qint64 index);
    void handleItems(qint64 index, const zv::json::Json& reply);
    void tellFailure(qint64 code, const QString& message);

    Requests requests_;
    std::vector<MusicCategoryModel> musicCategoryArray_;
    bool loading_ = false;
};
