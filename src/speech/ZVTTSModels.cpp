/*
 * Ties the JSON keys of a background-music item to its fields, in one table built on first use and
 * shared by reading and writing; a field without a row here is neither loaded nor saved.
 */
#include "speech/ZVTTSModels.h"

const zv::json::Mapper<ZVTTSMusicModel>& ZVTTSMusicModel::jsonMapper() {
    static const zv::json::Mapper<ZVTTSMusicModel> mapper = [] {
        zv::json::Mapper<ZVTTSMusicModel> m;
        m.text("musicId", &ZVTTSMusicModel::musicId)
            .text("name", &ZVTTSMusicModel::name)
            .text("url", &ZVTTSMusicModel::url)
            .text("duration", &ZVTTSMusicModel::duration)
            .text("localUrl", &ZVTTSMusicModel::localUrl)
            .number("volume", &ZVTTSMusicModel::volume)
            .text("iconString", &ZVTTSMusicModel::iconString)
            .flag("isAudition", &ZVTTSMusicModel::isAudition)
            .flag("isSelected", &ZVTTSMusicModel::isSelected)
            .flag("isLocal", &ZVTTSMusicModel::isLocal);
        return m;
    }();
    return mapper;
}
