#pragma once

#include "export/ZVExportModel.h"

#include <QStringList>
#include <QVariantMap>

// The option tables of every container (the resource config.plist) and, for the container last
// chosen, the lists the dialog offers and the current parameter set the run encodes with.
// Main thread.
class ZVExportParameterData {
public:
    // The process-wide store, created once on first use.
    static ZVExportParameterData& shareParameterData();
    // A fresh store reading the given option file (tests); the shared one reads the resource.
    explicit ZVExportParameterData(const QString& configPath);

    // Loads the lists of a container and resets the parameter set to its defaults. A code without
    // a container only clears the stored container name.
    void setParameterArrayWithFormat(quint64 format);

    const QVariantMap& configDictionary() const { return configDictionary_; }
    // The table of the container last chosen.
    const QVariantMap& formatDictionary() const { return formatDictionary_; }
    const QString& exportFormatString() const { return exportFormatString_; }

    QStringList& vcodec() { return vcodec_; }
    QStringList& s_169() { return s_169_; }
    QStringList& s_916() { return s_916_; }
    QStringList& s_43() { return s_43_; }
    QStringList& s_34() { return s_34_; }
    QStringList& s_11() { return s_11_; }
    QStringList& s_67() { return s_67_; }
    QStringList& b() { return b_; }
    QStringList& r() { return r_; }
    QStringList& acodec() { return acodec_; }
    QStringList& ab() { return ab_; }
    QStringList& ar() { return ar_; }
    QStringList& ac() { return ac_; }

    ZVExportModel& exportModel() { return exportModel_; }

    // The size list of a project ratio (width ÷ height), chosen by floor(ratio × 1000); null when
    // the ratio is none of the six.
    QStringList* sizeListForRatio(double ratio);

private:
    QVariantMap configDictionary_;
    QVariantMap formatDictionary_;
    QString exportFormatString_;
    QStringList vcodec_, s_169_, s_916_, s_43_, s_34_, s_11_, s_67_, b_, r_, acodec_, ab_, ar_, ac_;
    ZVExportModel exportModel_;
};
