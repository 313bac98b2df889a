#pragma once
#include "platform/Json.h"

#include <QString>

#include <memory>
#include <vector>

// One text-to-speech request: the text, the voice identifier, volume and rate as the window's
// sliders give them (0 to 1), and the file the run produced for it.
struct ZVTTSSpeakModel {
    QString speakText;
    QString language = QStringLiteral("zh-CN");
    double volume = 10;
    double rate = 5;
    QString writedFilePath;
};

// A background-music item (the server's, the user's own file, or the no-music entry).
struct ZVTTSMusicModel {
    QString musicId;
    QString name;
    QString url;
    QString duration;
    QString localUrl;
    double volume = 0;
    QString iconString;
    bool isAudition = false;
    bool isSelected = false;
    bool isLocal = false;

    static const zv::json::Mapper<ZVTTSMusicModel>& jsonMapper();
};

// One category of the music server's background music.
struct ZVTTSMusicListModel {
    int index = 0;
    QString name;
    std::vector<std::shared_ptr<ZVTTSMusicModel>> list;
};

// One installed voice as the voice picker lists it.
struct ZVTTSVoiceRoleModel {
    QString imageString;
    QString nameString;
    QString language; // the voice identifier, not a language tag
    bool isSelected = false;
    bool isInAudition = false;
};
