#pragma once
// The readers of written media are shared with the other suites.
#include "support/file_readback.h"
