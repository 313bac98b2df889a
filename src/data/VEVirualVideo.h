#pragma once

#include "data/VEMedia.h"
#include "data/VETypes.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>

#include <memory>
#include <mutex>
#include <set>

// One engine scene over a timeline interval (microseconds) with the media added to it.
class VEScene {
public:
    VEScene() = default;
    // Creates the engine scene at once.
    VEScene(int64_t startTime, int64_t endTime) { setupStartTime(startTime, endTime); }
    static std::shared_ptr<VEScene> initWithStartTime(int64_t startTime, int64_t endTime) {
        return std::make_shared<VEScene>(startTime, endTime);
    }
    VEScene(const VEScene&) = delete;
    VEScene& operator=(const VEScene&) = delete;

    // Replaces the engine scene by a new one over [start, end]; the old one is deleted first.
    void setupStartTime(int64_t startTime, int64_t endTime);
    // Stores the start; with an end above 0, the scene is made again.
    void setStartTime(int64_t startTime);
    // Stores the end; with a start of 0 or more, the scene is made again.
    void setEndTime(int64_t endTime);

    void addMedia(const VEMediaPtr& media);
    void removeMedia(const VEMediaPtr& media);

    RDVE_SCENE hScene() const { return hScene_; }
    void setHScene(RDVE_SCENE scene) { hScene_ = scene; }
    int64_t startTime() const { return startTime_; }
    int64_t endTime() const { return endTime_; }
    const std::set<VEMediaPtr>& hmediaSet() const { return hmediaSet_; }

private:
    RDVE_SCENE hScene_ = nullptr;
    int64_t startTime_ = 0;
    int64_t endTime_ = 0;
    std::set<VEMediaPtr> hmediaSet_;
};

using VEScenePtr = std::shared_ptr<VEScene>;

// One engine virtual video (the edited movie as the engine sees it) and its preview.
class VEVirualVideo {
public:
    VEVirualVideo();
    // Destroys the engine object if it is still alive.
    ~VEVirualVideo();
    VEVirualVideo(const VEVirualVideo&) = delete;
    VEVirualVideo& operator=(const VEVirualVideo&) = delete;

    // Sets frame size and display ratio, starts the preview and returns the engine's view (a QWidget*
    // made by the registered view factory), or null. Any failure destroys the engine object and
    // leaves the handle null; values stored before the failure stay.
    RDVE_VIEW createPreviewWithDisplayRatio(double ratio, QSizeF videoFrameSize);

    // Destroys the engine object and clears the handle; true when the engine destroyed it.
    bool virtualVideoDestory();
    // Destroys the given engine virtual video (clearing the handle when it is this one's).
    bool virtualVideoDestory(RDVE_HANDLE handle);

    void addScene(const VEScenePtr& scene);
    void removeScene(const VEScenePtr& scene);
    void removeAllScene();
    // Audio media are handled per clip; these do nothing.
    void addAudio(void*) {}
    void removeAudio(void*) {}
    void removeAllAudio() {}

    RDVE_HANDLE hVirualVideo() const { return hVirualVideo_; }
    void setHVirualVideo(RDVE_HANDLE h) { hVirualVideo_ = h; }
    double displayRatio() const { return displayRatio_; }
    void setDisplayRatio(double r) { displayRatio_ = r; }
    QSizeF videoFrameSize() const { return videoFrameSize_; }
    void setVideoFrameSize(QSizeF s) { videoFrameSize_ = s; }
    double seekTime() const { return seekTime_; }
    void setSeekTime(double t) { seekTime_ = t; }
    double globalVolume() const { return globalVolume_; }
    void setGlobalVolume(double v) { globalVolume_ = v; }
    QObject* textBGView() const { return textBGView_; }
    void setTextBGView(QObject* v) { textBGView_ = v; }
    QObject* setupSupperView() const { return setupSupperView_; }
    void setSetupSupperView(QObject* v) { setupSupperView_ = v; }
    QSizeF textBgSize() const { return textBgSize_; }
    void setTextBgSize(QSizeF s) { textBgSize_ = s; }
    const QVariantList& captions() const { return captions_; }
    void setCaptions(const QVariantList& c) { captions_ = c; }
    const std::set<VEScenePtr>& hSceneSet() const { return hSceneSet_; }

    // While held, the adds' own preview moves (seek to the new clip, a moment of play to show it)
    // are left out: a project being placed clip by clip shows one picture, not one per clip.
    bool previewHeld() const { return previewHeld_; }
    void setPreviewHeld(bool held) { previewHeld_ = held; }

private:
    RDVE_HANDLE hVirualVideo_ = nullptr;
    bool previewHeld_ = false;
    double displayRatio_ = 0;
    QSizeF videoFrameSize_{0, 0};
    double seekTime_ = 0;
    double globalVolume_ = 1;
    QPointer<QObject> textBGView_;
    QPointer<QObject> setupSupperView_;
    QSizeF textBgSize_{0, 0};
    QVariantList captions_;
    std::set<VEScenePtr> hSceneSet_;
};

// The process-wide virtual video of the timeline.
class VEMediaManager {
public:
    static VEVirualVideo& shareVirualVideo();
};

// Two shared holders of play handles and the text area size.
class VECodeParam {
public:
    static VECodeParam& sharedSingleton();
    static VECodeParam& previewSharedSingleton();

    RDVE_HANDLE _hVirualPlay = nullptr;
    RDVE_HANDLE _previewHVirualPlay = nullptr;
    RDVE_HANDLE _exportHVirualPlay = nullptr;

    QSizeF textBgSize() const {
        std::lock_guard lock(mutex_);
        return textBgSize_;
    }
    void setTextBgSize(QSizeF s) {
        std::lock_guard lock(mutex_);
        textBgSize_ = s;
    }
    QVariantList captions;

private:
    mutable std::mutex mutex_;
    QSizeF textBgSize_{0, 0};
};

// An engine caption and its picture path (kept for callers; nothing here uses it).
class VECaptionModel {
public:
    RDVE_CAPTION hCaption = nullptr;
    QString filePath;
};
