// The bank manager: banks and programs on disk. One instance per process,
// shared by every engine and counted: the first engine makes it, the last
// one to let go deletes it.
#pragma once

#include <cstdint>

class qvxPresetManager {
public:
    qvxPresetManager() = default;
    qvxPresetManager(const qvxPresetManager&) = delete;
    qvxPresetManager& operator=(const qvxPresetManager&) = delete;
};

// The shared manager, made on first use; the caller holds one reference.
// The argument is always 0.
qvxPresetManager* createPresetManager(int32_t which);
// Drops one reference; the last one deletes the manager. Null is ignored.
void releasePresetManager(qvxPresetManager* manager);
// References held now (0 when no manager exists).
int32_t qvxPresetManagerReferences();
