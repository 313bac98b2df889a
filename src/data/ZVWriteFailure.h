#pragma once

#include <QString>

// Why a file the editor wrote could not be written (an errno from the write, the sync or the
// rename), in the interface language: the part that follows a sentence naming the file.
QString writeFailureReason(int code);
