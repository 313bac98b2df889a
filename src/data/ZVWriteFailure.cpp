/*
 * Hands the error code unchanged to zv::failureReason, which supplies the wording.
 */
#include "data/ZVWriteFailure.h"

#include "platform/OwnFiles.h"

QString writeFailureReason(int code) {
    return zv::failureReason(code);
}
