#pragma once

#include "data/VEAudio.h"
#include "data/VEMedia.h"
#include "data/ZVTrackMaterialModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ProgressSliderDelegate;
class QScrollArea;
class RDTextField;
class RDTextFieldDelegate;
class VideoSlider;
class ZVButton;
class ZVLabel;
class ZVTrackMaterialView;

// One page of the clip editor. The editor calls these at tab set-up, at the hand-over of a clip,
// and on Reset, Cancel and OK; a page keeps the records it is given (the live ones, never copies,
// except the editor's own copies taken at the hand-over) and writes the live records and the engine
// while the user works.
class ZVEditPage : public QWidget {
    Q_OBJECT
public:
    explicit ZVEditPage(QWidget* parent = nullptr) : QWidget(parent) {}

    // Set-up for a tab of this page (EditTabItemType) and the clip kind the tabs were made for.
    virtual void configData(quint64 tabType, quint64 materialType) {}
    // The hand-over: the clip and its cell on the timeline (the cell holds the clip's engine extras,
    // such as its background picture), then its medium and sound with the editor's copies.
    virtual void setMaterialModel(const ZVTrackMaterialModelPtr& model, ZVTrackMaterialView* cell) {}
    virtual void setMedia(const VEMediaPtr& media, const VEMediaPtr& originMedia) {}
    virtual void setAudio(const VEAudioPtr& audio, const VEAudioPtr& originAudio) {}
    virtual void resetParameters() {}
    // Puts back what the clip had at the hand-over.
    virtual void cancelParameters(const ZVTrackMaterialModelPtr& model, const VEMediaPtr& originMedia,
                                  const VEAudioPtr& originAudio) {}
    virtual void doneParameters() {}
    // A text page's text at OK (the text the clip is named after); empty for other pages.
    virtual QString doneText() const { return {}; }

protected:
    // Paints the page grey 25 and puts a vertical-only scroll view into it whose document is
    // returned through `content`.
    QScrollArea* makeScrollView(QWidget** content);
};

// The pages by tab: a page module registers the factory of its page. Tabs whose page is not
// registered show an empty page. Main thread.
namespace ZVEditPageRegistry {

using Factory = std::function<ZVEditPage*(QWidget* parent)>;

// The page that serves a tab (tabs 0-2 share the main-track page, 3-5 the picture-in-picture page);
// the text page of text clips is kTextPage.
constexpr quint64 kTextPage = 100;
quint64 pageKeyForTab(quint64 tabType);
void registerPage(quint64 pageKey, Factory factory);
Factory factory(quint64 pageKey);
// The timeline's preview redrawn 0.1 s later (dropped when `guard` is gone first): the engine
// shows a setting changed on a paused picture at the next refresh only.
void refreshPreviewSoon(QObject* guard);
// The same at once, for a change the user watches while making it (a slider step, a flip).
void refreshPreviewNow();

} // namespace ZVEditPageRegistry

// The controls of a page's value rows, as every page draws them.
namespace ZVEditPageControls {
ZVLabel* title(QWidget* parent, const QString& key);
VideoSlider* slider(QWidget* parent, double minimum, double maximum, const QString& name,
                    ProgressSliderDelegate* delegate);
RDTextField* field(QWidget* parent, const QString& name, RDTextFieldDelegate* delegate);
ZVButton* resetButton(QWidget* parent, const QString& name);
} // namespace ZVEditPageControls
