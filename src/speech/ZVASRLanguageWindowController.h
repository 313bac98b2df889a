#pragma once

#include "kit/ZVModal.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class ZVButton;
class ZVGraphicButton;
class ZVLabel;

enum ASRLanguageType : qint64 {
    ASRLanguageTypeZhHans = 0,
    ASRLanguageTypeZhHant = 1,
    ASRLanguageTypeEn = 2,
    ASRLanguageTypeJa = 3,
    ASRLanguageTypeEs = 4,
    ASRLanguageTypeKo = 5,
};
enum ASRTrackChoice : qint64 {
    ASRTrackChoiceVideo = 0,
    ASRTrackChoiceRecord = 1,
    ASRTrackChoiceMusic = 2,
    ASRTrackChoiceAll = 3
};

// The recognition languages: the recogniser's locale and the label of each; any other value is the first.
namespace ZVASRLanguageEnum {
QString stringFromASRLanguageType(qint64 type);
QString textFromASRLanguageType(qint64 type);
} // namespace ZVASRLanguageEnum

// The track chooser that covers the language list when no clip is selected: four track buttons (those
// whose rows the timeline lacks are disabled), the clear-subtitles switch and Start.
class ZVASRTrackView : public QWidget {
    Q_OBJECT
public:
    // `rowKinds`: the material type of the first clip of each row that holds one.
    ZVASRTrackView(const QSet<quint64>& rowKinds, QWidget* parent = nullptr);
    ~ZVASRTrackView() override;

    qint64 trackSelectedIndex() const { return trackSelectedIndex_; }
    bool isClearSubtitle() const { return isClearSubtitle_; }
    const QList<ZVGraphicButton*>& trackButtons() const { return trackButtons_; }
    ZVGraphicButton* switchbutton() const { return switchbutton_; }
    ZVButton* startButton() const { return startButton_; }
    ZVLabel* clearlabel() const { return clearlabel_; }

    void selectTrackAction(ZVGraphicButton* button);
    void switchbuttonAction();

private:
    void ChangeLoanguage();

    QSet<quint64> rowKinds_;
    QWidget* customView_ = nullptr;
    QList<ZVGraphicButton*> trackButtons_;
    ZVGraphicButton* switchbutton_ = nullptr;
    ZVLabel* clearlabel_ = nullptr;
    ZVButton* startButton_ = nullptr;
    bool isClearSubtitle_ = false;
    qint64 trackSelectedIndex_ = ASRTrackChoiceAll;
};

// The language list: a title, the six languages three to a row, Cancel and OK.
class ZVASRLanguageViewController : public QWidget {
    Q_OBJECT
public:
    explicit ZVASRLanguageViewController(QWidget* parent = nullptr);
    ~ZVASRLanguageViewController() override;

    qint64 selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(qint64 index);
    const QList<qint64>& dataSourceArray() const { return dataSourceArray_; }
    const QList<ZVGraphicButton*>& languageButtons() const { return languageButtons_; }
    ZVLabel* titleLabel() const { return titleLabel_; }
    ZVLabel* outputLabel() const { return outputLabel_; }
    ZVButton* cancelButton() const { return cancelButton_; }
    ZVButton* doneButton() const { return doneButton_; }

    void layoutCustomView();

private:
    void initDataSource();
    void ChangeLoanguage();

    QList<qint64> dataSourceArray_;
    qint64 selectedIndex_ = 0;
    QList<ZVGraphicButton*> languageButtons_;
    ZVLabel* titleLabel_ = nullptr;
    ZVLabel* outputLabel_ = nullptr;
    QWidget* contentView_ = nullptr;
    ZVButton* cancelButton_ = nullptr;
    ZVButton* doneButton_ = nullptr;
};

// The recognition dialog: the spoken language, and, when no clip is selected, OK leads on to the track
// chooser, whose Start ends the dialog. The window's close button in the chooser goes back to the list.
class ZVASRLanguageWindowController : public ZVModalDialog {
    Q_OBJECT
public:
    static constexpr int kListWidth = 560, kListHeight = 218, kTrackWidth = 200, kTrackHeight = 270;

    ZVASRLanguageWindowController(bool isNotSelecedTrack, const QSet<quint64>& rowKinds = {},
                                  QWidget* parent = nullptr);

    static QString stringFromASRLanguageType(qint64 type) { return ZVASRLanguageEnum::stringFromASRLanguageType(type); }

    bool isNotSelecedTrack() const { return isNotSelecedTrack_; }
    ZVASRLanguageViewController* viewController() const { return viewController_; }
    // The chooser while it is shown.
    ZVASRTrackView* asrView() const { return asrView_; }

    // The choice, once the dialog ended on its OK road.
    qint64 languageType() const;
    qint64 trackChoice() const { return trackKey_; }
    bool clearsExisting() const { return isClearSubtitle_; }

    void doneButtonAction();
    void startButtonAction();
    void reject() override;

private:
    void showTrackView();
    void closeTrackView();

    bool isNotSelecedTrack_ = false;
    QSet<quint64> rowKinds_;
    ZVASRLanguageViewController* viewController_ = nullptr;
    QPointer<ZVASRTrackView> asrView_;
    qint64 trackKey_ = ASRTrackChoiceAll;
    bool isClearSubtitle_ = false;
};
