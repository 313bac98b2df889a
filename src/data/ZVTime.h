#pragma once

// ZVTime, the clock texts, lives with the other string helpers.
#include "data/ZVStringExtension.h"
