#pragma once

#include <QString>
#include <QStringList>

// The containers an export writes, as the dialog and the run number them.
enum ZVExportFormatEnum : quint64 {
    ZVExportFormatMP4 = 0,
    ZVExportFormatAVI = 1,
    ZVExportFormatWMV = 2,
    ZVExportFormatMKV = 3,
    ZVExportFormatMOV = 4,
    ZVExportFormatGIF = 5,
    ZVExportFormatMP3 = 6,
    ZVExportFormatAAC = 7,
};

class ZVExportFormat {
public:
    // The container's name ("mp4" …); "" for any other code.
    static QString stringFromFormat(quint64 format);
    // The default video bit rates (kbit/s) of a container, High, Standard, Common; empty for the
    // audio containers and unknown names.
    static QStringList defaultBitRateArray(const QString& container);
};

// One parameter set: strings named after the encoder options, as the option tables hold them.
class ZVExportModel {
public:
    const QString& vcodec() const { return vcodec_; }
    void setVcodec(const QString& v) { vcodec_ = v; }
    // "WIDTHxHEIGHT"; setting it derives width and height (no "x" or empty: 0 and 0).
    const QString& s() const { return s_; }
    void setS(const QString& v);
    qint64 width() const { return width_; }
    void setWidth(qint64 v) { width_ = v; }
    qint64 height() const { return height_; }
    void setHeight(qint64 v) { height_ = v; }
    const QString& b() const { return b_; }
    void setB(const QString& v) { b_ = v; }
    const QString& r() const { return r_; }
    void setR(const QString& v) { r_ = v; }
    const QString& acodec() const { return acodec_; }
    void setAcodec(const QString& v) { acodec_ = v; }
    const QString& ab() const { return ab_; }
    void setAb(const QString& v) { ab_ = v; }
    const QString& ar() const { return ar_; }
    void setAr(const QString& v) { ar_ = v; }
    const QString& ac() const { return ac_; }
    void setAc(const QString& v) { ac_ = v; }

    // The whole-number values the engine gets. A frame rate or bit rate below 1 (a typed 0, an
    // empty custom field) would make the encoder fall back silently: it is raised to 1.
    int frameRateValue() const;
    int videoBitRateValue() const;
    int audioBitRateValue() const;
    int sampleRateValue() const;
    int channelsValue() const;

private:
    QString vcodec_, s_, b_, r_, acodec_, ab_, ar_, ac_;
    qint64 width_ = 0, height_ = 0;
};
