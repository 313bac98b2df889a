#include "data/ZVSubtitleBaseModel.h"

// Each kind copies itself whole and drops the engine caption: the copy gets its own when translated.
std::shared_ptr<ZVSubtitleBaseModel> ZVSubtitleBaseModel::copy() const {
    std::shared_ptr<ZVSubtitleBaseModel> c(new ZVSubtitleBaseModel(*this));
    c->setHCaption(nullptr);
    return c;
}

std::shared_ptr<ZVSubtitleBaseModel> ZVSubtitleTextModel::copy() const {
    std::shared_ptr<ZVSubtitleTextModel> c(new ZVSubtitleTextModel(*this));
    c->setHCaption(nullptr);
    return c;
}

std::shared_ptr<ZVSubtitleBaseModel> ZVSubtitleColorModel::copy() const {
    std::shared_ptr<ZVSubtitleColorModel> c(new ZVSubtitleColorModel(*this));
    c->setHCaption(nullptr);
    return c;
}
