// For tests that store programs in bank 0 of a scratch data folder: holds the
// shared bank manager, made with every bank writable, for as long as it
// lives. Made after the data folder and before the engines, which then share
// it; the product keeps bank 0 for its starter bank.
#pragma once

#include "storage/programs/qvxPresetManager.h"

namespace qvxTest {

struct WritableBanks {
    WritableBanks() : manager(createPresetManager(0)) {}
    ~WritableBanks() { releasePresetManager(manager); }
    WritableBanks(const WritableBanks&) = delete;
    WritableBanks& operator=(const WritableBanks&) = delete;

    qvxPresetManager* manager;
};

}  // namespace qvxTest
