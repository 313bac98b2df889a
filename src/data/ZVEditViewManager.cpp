/*
 * Constructs the shared instance once, even when threads race to it.
 */
#include "data/ZVEditViewManager.h"

ZVEditViewManager& ZVEditViewManager::sharedManager() {
    static ZVEditViewManager instance;
    return instance;
}
