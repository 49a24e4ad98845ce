// The product engine of Corvane Trion: names, chunk magics, the module
// registry and the stock parameters.
#pragma once

#include "CorvaneTrion/engine/CvxNative.h"

template <typename T, int Q>
class CvxNative_regular : public CvxNative<T, Q> {
public:
    explicit CvxNative_regular(qvxFormatWrapper* host);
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

    // Offers a stock parameter to the host under the next automatable index.
    void makeAutomatable(int32_t stockIndex);

private:
    // Names, bounds and types of the stock parameters.
    void initStockParameters();
};
