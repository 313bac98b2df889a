#pragma once
// The lines where two texts differ, to show in a failed comparison of saved files.
#include <QByteArray>
#include <QList>

#include <algorithm>
#include <string>

namespace zvtest {

// Each differing line as "line N: <a> | <b>"; "" when the texts are the same.
inline std::string differentLines(const QByteArray& a, const QByteArray& b) {
    const QList<QByteArray> x = a.split('\n');
    const QList<QByteArray> y = b.split('\n');
    std::string out;
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        if (x.value(i) != y.value(i)) {
            out += "line " + std::to_string(i + 1) + ": " + x.value(i).toStdString() + " | " +
                   y.value(i).toStdString() + "\n";
        }
    }
    return out;
}

} // namespace zvtest
