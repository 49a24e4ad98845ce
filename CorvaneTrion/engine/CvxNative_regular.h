// The product engine of Corvane Trion: its names, program file type and chunk
// magics, the module registry and the stock parameters.
#pragma once

#include "CorvaneTrion/engine/CvxNative.h"

template <typename T, int Q>
class CvxNative_regular : public CvxNative<T, Q> {
public:
    // The stock parameters are in place when the constructor returns; the
    // registry and the first program come with postCtor.
    explicit CvxNative_regular(qvxHostHooks* host);
    // Deletes the rack while the engine is still a product engine, so that
    // whatever a module calls while it goes reaches the product's overrides.
    ~CvxNative_regular() override;

    std::string getProgramTypeName() override { return "Tvqprogram"; }
    std::string getProductName() override { return "Corvane Trion"; }
    const char* getChunkMagic() override { return "KZ2a"; }
    // "KZ2a" is written, "KZ2a" and "KZ3a" are read.
    bool isKnownChunkMagic(const uint8_t* data) override;
    // The module chooser's categories and the module registry
    // (CvxModuleRegistry.cpp).
    void LoadModuleCoreCategories() override;
    void LoadModuleCoreList() override;

private:
    // Names, bounds and types of the stock parameters, then the automatable
    // ones in host order.
    void loadStockParameters();
};
