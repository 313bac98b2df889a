/*
 * Hands timeline events to one receiver through virtual calls with empty bodies, so a receiver
 * overrides just the ones it needs. Each call names the ZVTrackContent it comes from, and many add
 * the cell concerned as a plain pointer that stays the timeline's own. No call returns a value, so
 * a receiver cannot veto an event here.
 */
#pragma once

#include "data/ZVTrackCategoryModel.h"

#include <QList>
#include <QRectF>

class QObject;
class ZVTrackContent;
class ZVTrackMaterialView;

// What the timeline reports to its owner (the timeline panel). Every method is optional.
class ZVTrackContentDelegate {
public:
    virtual ~ZVTrackContentDelegate() = default;

    virtual void trackContentBoundsChanged(ZVTrackContent*, const QRectF& /*visibleRect*/) {}
    virtual void trackContentMaxSeekTimeChanged(ZVTrackContent*, double /*maxSeekTime*/) {}
    virtual void trackContentAddContent(ZVTrackContent*, const ZVTrackCategoryModel&) {}
    virtual void trackContentCategoryArray(ZVTrackContent*, const QList<ZVTrackCategoryModel>&) {}
    virtual void trackContentSeekTimeChanged(ZVTrackContent*, double /*seekTime*/) {}
    virtual void trackContentClickedOnMaterial(ZVTrackContent*, ZVTrackMaterialView*) {}
    virtual void trackContentDoubleClickedOnMaterial(ZVTrackContent*, ZVTrackMaterialView*) {}
    virtual void trackContentClickedOnTransition(ZVTrackContent*, ZVTrackMaterialView*) {}
    virtual void trackContentDoubleClickedOnTransition(ZVTrackContent*, ZVTrackMaterialView*) {}
    virtual void trackContentClickedOnZoomView(ZVTrackContent*, ZVTrackMaterialView*) {}
    virtual void trackContentUpdateBottomToolStatus(ZVTrackContent*, ZVTrackMaterialView*) {}
    // No cell is passed: when clips are deleted, their cells are already gone by the time of this
    // call.
    virtual void trackContentDeleteMaterialView(ZVTrackContent*) {}
    // The cell can be null, as when a zoom segment is deleted, so an override has to test it.
    virtual void trackContentPauseTrackVideo(ZVTrackContent*, ZVTrackMaterialView*) {}
    virtual void trackContentEditMaterialView(ZVTrackContent*, ZVTrackMaterialView*) {}
    virtual void trackContentTailorMaterialView(ZVTrackContent*, ZVTrackMaterialView*) {}
    virtual void trackContentZoomMaterialView(ZVTrackContent*, ZVTrackMaterialView*) {}
    virtual void trackContentMosaicMaterialView(ZVTrackContent*, ZVTrackMaterialView*) {}
    // The argument is the context menu the selection came from.
    virtual void trackContentSelectAllMaterial(ZVTrackContent*, QObject* /*menu*/) {}
};
