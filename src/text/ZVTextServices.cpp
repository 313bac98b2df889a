/*
 * Connects the text module to the code that calls it through registered functions. install() fills
 * a renderer with thin forwards to ZVSubtitleToPicture, then registers the overlays, the maker of
 * new subtitle pieces, the apply-to-all runner and the text page. It has to run before those hooks
 * are used.
 */
#include "text/ZVTextServices.h"

#include "data/ZVLanguageManager.h"
#include "data/ZVSubtitlePicture.h"
#include "editing/ZVEditPage.h"
#include "text/ApplySubtitleViewController.h"
#include "text/OrbitalTextView.h"
#include "text/ZVSubtitleStyleManager.h"
#include "text/ZVSubtitleToPicture.h"
#include "text/ZVTextClipBoxes.h"
#include "text/ZVVideoSubtitleView.h"
#include "timeline/ZVSubtitleEdits.h"
#include "timeline/ZVTrackContent.h"

std::shared_ptr<ZVSubtitleTextModel> ZVTextServices::defaultSubtitlePiece() {
    ZVSubtitleStyleManager& styles = ZVSubtitleStyleManager::sharedManager();
    // The style array is reset before the default is read from it, so the order of these two calls
    // matters.
    styles.resetDefaultStyleArrayForFrame();
    const ZVSubtitleStylePresetModelPtr preset = styles.defaultStyleModel();
    if (!preset || !preset->styleModel || !preset->styleModel->style) {
        return nullptr;
    }
    // A copy, so that editing the new subtitle leaves the preset's own piece alone. The static
    // cast relies on the default style being a text piece.
    auto piece = std::static_pointer_cast<ZVSubtitleTextModel>(preset->styleModel->style->copy());
    if (piece->textContent().isEmpty()) {
        piece->setTextContent(localizedString(QStringLiteral("DefaultTextContent")));
    }
    return piece;
}

void ZVTextServices::install() {
    ZVSubtitlePictureRenderer r;
    r.convertSubtitleText = [](ZVSubtitleTextModel& piece, QSizeF size) {
        return ZVSubtitleToPicture::convertSubtitleText(piece, size);
    };
    r.convertSubtitleColor = [](ZVSubtitleColorModel& piece, QSizeF size) {
        return ZVSubtitleToPicture::convertSubtitleColor(piece, size);
    };
    r.convertSubtitleJsonToArray = [](const QString& path, QSizeF size) {
        return ZVSubtitleToPicture::convertSubtitleJsonToArray(path, size);
    };
    r.subtitleTextImage = [](ZVSubtitleTextModel& piece, QSizeF size) {
        return ZVSubtitleToPicture::subtitleTextImage(piece, size);
    };
    r.subtitleTextSize = [](ZVSubtitleTextModel& piece, QSizeF size) {
        return ZVSubtitleToPicture::subtitleTextSize(piece, size);
    };
    // Handed over after its five functions are set.
    ZVSubtitlePicture::installRenderer(r);
    ZVVideoSubtitleView::install();
    ZVTextClipBoxes::install();
    // The function itself is registered, not a piece, so the default style is looked up whenever
    // the timeline asks for a new subtitle.
    ZVTrackContent::setNewSubtitlePieceMaker(&ZVTextServices::defaultSubtitlePiece);
    ZVTrackContent::setSubtitleApplyAllRunner(&ApplySubtitleWindowController::run);
    ZVEditPageRegistry::registerPage(ZVEditPageRegistry::kTextPage,
                                     [](QWidget* parent) -> ZVEditPage* { return new OrbitalTextView(parent); });
}
