#pragma once

#include "data/ZVCaptionFontScale.h"
#include "data/ZVClipLimitValues.h"

#include "platform/Json.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The records of a project file (".zvp"). Each record lists its keys once, in file order, in
// fields(); the same list drives the JSON text writer and the reader, so key order is stable
// and files diff well.
//
// Texts are held as plain text. How a text is written is the key's form: Encoded texts carry the
// project string encoding (CJK as "\uxxxx", a line feed as CR LF), Plain texts only JSON's escapes.
enum class ZVDocTextForm { Plain, Encoded };

// Keys of a record this version does not know (a newer version wrote them), with their values as
// read: written back as they came, so a file opened and saved here loses nothing. Null when none.
using ZVDocExtras = nlohmann::json;

struct ZVDocRect {
    float Top = 0;
    float Bottom = 0;
    float Left = 0;
    float Right = 0;
    ZVDocExtras extras;

    template <typename V> void coords(V& v) {
        v.f32("Top", Top);
        v.f32("Bottom", Bottom);
        v.f32("Left", Left);
        v.f32("Right", Right);
    }
    template <typename V> void fields(V& v) {
        coords(v);
        v.extras(extras);
    }
};

// The file counts times in whole microseconds, and most of the editor's seconds (a frame of 1/30 s,
// a length divided by a speed) are no whole number of them: read back they would be other numbers
// of the same microsecond. A record's "Seconds" holds the exact seconds of just those times, each
// under the name of the key it refines (a transition's length and a zoom's duration under their
// own). Older readers ignore it; a reader takes a value only while it still writes as the
// microseconds beside it, so a file whose times another program changed reads by its microseconds.
struct ZVDocSeconds {
    std::optional<double> StartTimeLine;
    std::optional<double> TotalTime;
    std::optional<double> StartCutTime;
    std::optional<double> EndCutTime;
    std::optional<double> MA_StartTime;
    std::optional<double> MA_DurationTime;
    std::optional<double> Length;
    std::optional<double> Duration;

    bool isEmpty() const {
        return !StartTimeLine && !TotalTime && !StartCutTime && !EndCutTime && !MA_StartTime && !MA_DurationTime &&
               !Length && !Duration;
    }

    ZVDocExtras extras;

    template <typename V> void fields(V& v) {
        v.optionalF64("StartTimeLine", StartTimeLine);
        v.optionalF64("TotalTime", TotalTime);
        v.optionalF64("StartCutTime", StartCutTime);
        v.optionalF64("EndCutTime", EndCutTime);
        v.optionalF64("MA_StartTime", MA_StartTime);
        v.optionalF64("MA_DurationTime", MA_DurationTime);
        v.optionalF64("Length", Length);
        v.optionalF64("Duration", Duration);
        v.extras(extras);
    }
};

// The file's rules for times, one pair per kind of key: seconds to what is stored, and back.
namespace ZVDocTime {
// Whole microseconds, the fraction cut off; a product that misses a whole number only by the
// rounding of seconds read from a file counts as that number.
qint64 microseconds(double seconds);
// The same for unsigned keys: negative and non-finite seconds give 0.
quint64 unsignedMicroseconds(double seconds);
// A clip's time: the seconds that write back as exactly `us`.
double seconds(quint64 us);
// A real or signed count of microseconds as plain seconds (negative and non-finite give 0).
double plainSeconds(double us);
// A transition's span, rounded to the nearest microsecond, and its length read back in single precision.
qint64 spanMicroseconds(double seconds);
double transitionLength(qint64 span);
// The exact seconds to keep beside the number they were stored as: `exact` when it is finite and not
// negative (those are stored as 0) and reading the number alone (`readBack`) would give other bits.
std::optional<double> keep(double exact, double readBack);
// Reading: the kept seconds where they are there, not negative and still write as the stored number.
double pick(const std::optional<double>& kept, const std::function<bool(double)>& writesAsStored, double readBack);
} // namespace ZVDocTime

// A zoom segment: the rectangle's keys stand in the segment's own object, then its times.
struct ZVDocZoomModel {
    ZVDocRect rect;
    qint64 StartTimeLine = 0;
    qint64 EndTimeLine = 0;
    std::optional<ZVDocSeconds> Seconds;

    ZVDocExtras extras;

    template <typename V> void fields(V& v) {
        rect.coords(v);
        v.i64("StartTimeLine", StartTimeLine);
        v.i64("EndTimeLine", EndTimeLine);
        v.optionalRecord("Seconds", Seconds);
        v.extras(extras);
    }
};

struct ZVDocTransitionModel {
    QString TransFile;
    QString TransCover;
    QString strDisplayText;
    QString strMaterialType;
    quint64 StartTimeLine = 0;
    quint64 EndTimeLine = 0;
    std::optional<ZVDocSeconds> Seconds;

    ZVDocExtras extras;

    template <typename V> void fields(V& v) {
        v.text("TransFile", TransFile, ZVDocTextForm::Encoded);
        v.text("TransCover", TransCover, ZVDocTextForm::Encoded);
        v.text("strDisplayText", strDisplayText, ZVDocTextForm::Plain);
        v.text("strMaterialType", strMaterialType, ZVDocTextForm::Plain);
        v.u64("StartTimeLine", StartTimeLine);
        v.u64("EndTimeLine", EndTimeLine);
        v.optionalRecord("Seconds", Seconds);
        v.extras(extras);
    }
};

struct ZVDocTextModel {
    ZVDocRect rcTextPos;
    qint64 TextType = 0;
    QString FontName;
    QString Text;
    quint64 TextColor = 0;
    qint64 clrRect = 0;
    qint64 FontSize = 0;
    qint64 Bold = 0;
    qint64 Italic = 0;
    qint64 UnderLine = 0;
    qint64 TextAlignment = 0;
    qint64 vertical = 0;
    double Transpancy = 0;
    double TextAngle = 0;
    qint64 stokerSize = 0;
    quint64 stokerColor = 0;
    qint64 Shadow = 0;
    quint64 ShadowColor = 0;
    qint64 Animation = 0;
    qint64 MotionTime = 0;
    qint64 Duration = 0;
    qint64 FadeInTime = 0;
    qint64 FadeOutTime = 0;
    qint64 clrBack = 0;
    qint64 DelayTime = 0;
    qint64 IsEdit = 0;
    qint64 BackClrTranspancy = 0;
    quint64 EnableBkColor = 0;

    ZVDocExtras extras;

    template <typename V> void fields(V& v) {
        v.record("rcTextPos", rcTextPos);
        v.i64("TextType", TextType);
        v.text("FontName", FontName, ZVDocTextForm::Encoded);
        v.text("Text", Text, ZVDocTextForm::Encoded);
        v.u64("TextColor", TextColor);
        v.i64("clrRect", clrRect);
        v.i64("FontSize", FontSize);
        v.i64("Bold", Bold);
        v.i64("Italic", Italic);
        v.i64("UnderLine", UnderLine);
        v.i64("TextAlignment", TextAlignment);
        v.i64("vertical", vertical);
        v.f64("Transpancy", Transpancy);
        v.f64("TextAngle", TextAngle);
        v.i64("stokerSize", stokerSize);
        v.u64("stokerColor", stokerColor);
        v.i64("Shadow", Shadow);
        v.u64("ShadowColor", ShadowColor);
        v.i64("Animation", Animation);
        v.i64("MotionTime", MotionTime);
        v.i64("Duration", Duration);
        v.i64("FadeInTime", FadeInTime);
        v.i64("FadeOutTime", FadeOutTime);
        v.i64("clrBack", clrBack);
        v.i64("DelayTime", DelayTime);
        v.i64("IsEdit", IsEdit);
        v.i64("BackClrTranspancy", BackClrTranspancy);
        v.u64("EnableBkColor", EnableBkColor);
        v.extras(extras);
    }
};

struct ZVDocMaterialModel {
    quint64 MaterialType = 0;
    QString MaterialPath;
    // MaterialPath copies either FilePath (encoded) or ReverseFile (plain).
    ZVDocTextForm materialPathForm = ZVDocTextForm::Encoded;
    QString FilePath;
    QString MaterialCover;
    QString strDisplayText;
    bool HasAudioTrack = false;
    bool IsImage = false;
    bool IsAudio = false;
    quint64 StartTimeLine = 0;
    quint64 TotalTime = 0;
    quint64 EndTimeLine = 0;
    quint64 StartCutTime = 0;
    quint64 EndCutTime = 0;
    std::optional<ZVDocTransitionModel> Trans;
    qint64 Width = 0;
    qint64 Height = 0;
    ZVDocRect rcMediaPos;
    double Speed = 0;
    bool ReversePlay = false;
    QString ReverseFile;
    qint64 Angle = 0;
    bool HFlip = false;
    bool VFlip = false;
    float VideoTransparency = 0;
    qint64 bkType = 0;
    quint64 bkColor = 0;
    QString bkImage;
    qint64 Contrast = 0;
    qint64 Saturation = 0;
    qint64 Brightness = 0;
    qint64 WhiteBalance = 0;
    qint64 Sharp = 0;
    qint64 Vignette = 0;
    qint64 BeautyBlur = 0;
    qint64 BeautyBright = 0;
    qint64 BeautyTone = 0;
    qint64 BeautyThinFace = 0;
    qint64 BeautyBigEye = 0;
    qint64 MediaBlend = 0;
    QString MediaMask;
    double MA_StartTime = 0;
    double MA_DurationTime = 0;
    QString MA_Config;
    qint64 MA_EndAnimation = 0;
    double VideoAspect = 0;
    qint64 EdgeSize = 0;
    qint64 AlphaLower = 0;
    qint64 AlphaUpper = 0;
    bool EdgeSizeMode = false;
    bool Mute = false;
    float Volume = 0;
    qint64 FadeIn = 0;
    qint64 FadeOut = 0;
    qint64 AudioEffect = 0;
    qint32 AudioNsLevel = 0;
    ZVDocRect rcCrop;
    std::vector<ZVDocZoomModel> Scale;
    std::vector<ZVDocRect> MosaicList;
    std::vector<ZVDocRect> DelogoList;
    std::optional<std::vector<ZVDocTextModel>> TextParam;
    bool ChromaKey_Enabled = false;
    quint64 ChromaKey_Color = 0;
    qint64 EndAnimation = 0;
    bool IsEdit = false;
    qint64 FileType = 0;
    bool UseNsLevel = false;
    bool isTextOpening = false;
    bool isTextEnding = false;
    // Music and voice only, and not in older files (they play at normal speed).
    std::optional<double> AudioSpeed;
    // Only where the track and the path would read back as another kind (an effect without a
    // package reads as a filter, a downloaded sticker as a photo), and not in older files.
    std::optional<quint64> ClipKind;
    std::optional<ZVDocSeconds> Seconds;

    ZVDocExtras extras;

    template <typename V> void fields(V& v) {
        v.u64("MaterialType", MaterialType);
        v.text("MaterialPath", MaterialPath, materialPathForm);
        v.text("FilePath", FilePath, ZVDocTextForm::Encoded);
        v.text("MaterialCover", MaterialCover, ZVDocTextForm::Encoded);
        v.text("strDisplayText", strDisplayText, ZVDocTextForm::Encoded);
        v.flag("HasAudioTrack", HasAudioTrack);
        v.flag("IsImage", IsImage);
        v.flag("IsAudio", IsAudio);
        v.u64("StartTimeLine", StartTimeLine);
        v.u64("TotalTime", TotalTime);
        v.u64("EndTimeLine", EndTimeLine);
        v.u64("StartCutTime", StartCutTime);
        v.u64("EndCutTime", EndCutTime);
        v.optionalRecord("Trans", Trans);
        v.i64("Width", Width);
        v.i64("Height", Height);
        v.record("rcMediaPos", rcMediaPos);
        v.f64("Speed", Speed);
        v.flag("ReversePlay", ReversePlay);
        v.text("ReverseFile", ReverseFile, ZVDocTextForm::Plain);
        v.i64("Angle", Angle);
        v.flag("HFlip", HFlip);
        v.flag("VFlip", VFlip);
        v.f32("VideoTransparency", VideoTransparency);
        v.i64("bkType", bkType);
        v.u64("bkColor", bkColor);
        v.text("bkImage", bkImage, ZVDocTextForm::Plain);
        v.i64("Contrast", Contrast);
        v.i64("Saturation", Saturation);
        v.i64("Brightness", Brightness);
        v.i64("WhiteBalance", WhiteBalance);
        v.i64("Sharp", Sharp);
        v.i64("Vignette", Vignette);
        v.i64("BeautyBlur", BeautyBlur);
        v.i64("BeautyBright", BeautyBright);
        v.i64("BeautyTone", BeautyTone);
        v.i64("BeautyThinFace", BeautyThinFace);
        v.i64("BeautyBigEye", BeautyBigEye);
        v.i64("MediaBlend", MediaBlend);
        v.text("MediaMask", MediaMask, ZVDocTextForm::Plain);
        v.f64("MA_StartTime", MA_StartTime);
        v.f64("MA_DurationTime", MA_DurationTime);
        v.text("MA_Config", MA_Config, ZVDocTextForm::Plain);
        v.i64("MA_EndAnimation", MA_EndAnimation);
        v.f64("VideoAspect", VideoAspect);
        v.i64("EdgeSize", EdgeSize);
        v.i64("AlphaLower", AlphaLower);
        // Not in older files (they read it as 0): the chroma key's upper alpha bound.
        v.i64("AlphaUpper", AlphaUpper);
        v.flag("EdgeSizeMode", EdgeSizeMode);
        v.flag("Mute", Mute);
        v.f32("Volume", Volume);
        v.i64("FadeIn", FadeIn);
        v.i64("FadeOut", FadeOut);
        v.i64("AudioEffect", AudioEffect);
        v.i32("AudioNsLevel", AudioNsLevel);
        v.record("rcCrop", rcCrop);
        v.list("Scale", Scale);
        v.list("MosaicList", MosaicList);
        v.list("DelogoList", DelogoList);
        v.optionalList("TextParam", TextParam);
        v.flag("ChromaKey_Enabled", ChromaKey_Enabled);
        v.u64("ChromaKey_Color", ChromaKey_Color);
        v.i64("EndAnimation", EndAnimation);
        v.flag("IsEdit", IsEdit);
        v.i64("FileType", FileType);
        v.flag("UseNsLevel", UseNsLevel);
        v.flag("isTextOpening", isTextOpening);
        v.flag("isTextEnding", isTextEnding);
        v.optionalF64("AudioSpeed", AudioSpeed);
        v.optionalU64("ClipKind", ClipKind);
        v.optionalRecord("Seconds", Seconds);
        v.extras(extras);
    }
};

struct ZVDocTimeLineModel {
    quint64 LineType = 0;
    qint64 LineIndex = 0;
    std::vector<ZVDocMaterialModel> MaterialList;
    bool Used = false;
    bool Mute = false;
    bool Locked = false;

    ZVDocExtras extras;

    template <typename V> void fields(V& v) {
        v.u64("LineType", LineType);
        v.i64("LineIndex", LineIndex);
        v.list("MaterialList", MaterialList);
        v.flag("Used", Used);
        v.flag("Mute", Mute);
        v.flag("Locked", Locked);
        v.extras(extras);
    }
};

struct ZVProjectModel {
    QString DisplayDevice;
    qint64 ScreenWidth = 0;
    qint64 ScreenHeight = 0;
    qint64 TimeZoom = 0;
    qint64 AspectRation = 0;
    QString OperatingSystem;
    QString ProjectVer;
    QString OpenGLVer;
    qint64 TotalTime = 0;
    qint64 SeekTime = 0;
    qint64 PictureInVideoCount = 0;
    qint64 AduioTextCount = 0;
    qint64 TextCount = 0;
    qint64 FilterCount = 0;
    qint64 OverlayCount = 0;
    qint64 MusicCount = 0;
    qint64 RecordAudioCount = 0;
    std::vector<ZVDocTimeLineModel> TimeLine;
    // Points of a picture this many lines high that text pieces' sizes are in (ZVCaptionFontScale);
    // not in older files, whose sizes are preview points.
    std::optional<quint64> CaptionFontLines;

    ZVDocExtras extras;

    template <typename V> void fields(V& v) {
        v.text("DisplayDevice", DisplayDevice, ZVDocTextForm::Plain);
        v.i64("ScreenWidth", ScreenWidth);
        v.i64("ScreenHeight", ScreenHeight);
        v.i64("TimeZoom", TimeZoom);
        v.i64("AspectRation", AspectRation);
        v.text("OperatingSystem", OperatingSystem, ZVDocTextForm::Plain);
        v.text("ProjectVer", ProjectVer, ZVDocTextForm::Plain);
        v.text("OpenGLVer", OpenGLVer, ZVDocTextForm::Plain);
        v.i64("TotalTime", TotalTime);
        v.i64("SeekTime", SeekTime);
        v.i64("PictureInVideoCount", PictureInVideoCount);
        v.i64("AduioTextCount", AduioTextCount);
        v.i64("TextCount", TextCount);
        v.i64("FilterCount", FilterCount);
        v.i64("OverlayCount", OverlayCount);
        v.i64("MusicCount", MusicCount);
        v.i64("RecordAudioCount", RecordAudioCount);
        v.list("TimeLine", TimeLine);
        v.optionalU64(ZVCaptionFontScale::kMarkerKey, CaptionFontLines);
        v.extras(extras);
    }

    // The JSON text of the project (UTF-8, one key per line, two-space indent, trailing newline).
    std::string toJsonText() const;
    // A root from a parsed object: missing keys read as zero values, unknown keys are ignored.
    // A value of the wrong kind or out of its field's range puts "<place> <problem>" in *error
    // (the root returned is then incomplete). Nothing here throws.
    static ZVProjectModel fromJson(const nlohmann::json& object, std::string* error = nullptr);
    // The root of a project file's bytes; none, with the reason in *error, when they are not a
    // whole project: not JSON, not an object, without "AspectRation" or "TimeLine", a key twice
    // in one object, a value of the wrong kind, larger than kMaxFileBytes, or `cancelled`
    // (polled while parsing) answered true.
    static std::optional<ZVProjectModel> fromJsonText(const QByteArray& bytes, std::string* error = nullptr,
                                                      const std::function<bool()>& cancelled = {});
    // Far above any real project (thousands of clips); a larger file is refused unread.
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
    // Why the reader would refuse this root written as `textBytes` bytes ("" when it would take
    // it): the writer must never make a file that cannot be opened again.
    static std::string writeRefusal(const ZVProjectModel& root, std::size_t textBytes);
    // What the timeline shows and plays: 24 hours, speeds from 1/20 to 20, volume up to 400 %.
    // The file keeps to the limits the timeline keeps to: one rule per field.
    static constexpr qint64 kMaxTimeUs = qint64(ZVClipLimits::kMaxTime) * 1000000;
    static constexpr double kMinSpeed = ZVClipLimits::kMinSpeed;
    static constexpr double kMaxSpeed = ZVClipLimits::kMaxSpeed;
    static constexpr float kMaxVolume = float(ZVClipLimits::kMaxVolumeFactor);
    // A text's font size: far above any caption.
    static constexpr qint64 kMaxFontSize = 1000;

    // Texts a file system or a person could have: a path within PATH_MAX, a caption a person types
    // (clip names too: a subtitle is named after its text), other names. Longer ones are refused:
    // laying them out would hold the window.
    static constexpr qsizetype kMaxPathBytes = 4096;
    static constexpr qsizetype kMaxNameChars = 1024;
    static constexpr qsizetype kMaxCaptionChars = 65536;
    // Rows of one kind (also the subtitle and the text rows each), as the row counters count them.
    static constexpr qint64 kMaxRowsOfKind = 100;

    // The file numbering of a row kind, and back (unknown kinds pass unchanged).
    static quint64 lineTypeForTrackType(quint64 trackType);
    static quint64 trackTypeForLineType(quint64 lineType);
};

// Whether the record or one of its nested records holds keys this version does not know.
bool ZVDocHasExtras(const ZVDocMaterialModel& record);
// Gives `written` the unknown keys of `read`, the record the clip was read from, at every level
// (entries of lists by their place).
void ZVDocGraftExtras(ZVDocMaterialModel& written, const ZVDocMaterialModel& read);
