#include "data/ZVWriteFailure.h"

#include "data/ZVLanguageManager.h"

#include <cerrno>
#include <cstring>

QString writeFailureReason(int code) {
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return localizedString(QStringLiteral("SaveReasonDiskFull"));
    case EACCES:
    case EPERM:
    case EROFS:
        return localizedString(QStringLiteral("SaveReasonReadOnly"));
    case EISDIR:
        return localizedString(QStringLiteral("SaveReasonNotAFile"));
    case ENOENT:
        return localizedString(QStringLiteral("SaveReasonNoFolder"));
    default:
        return localizedString(QStringLiteral("SaveReasonSystem")).arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}
