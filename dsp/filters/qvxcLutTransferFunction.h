#pragma once

// Anything whose transfer function is sampled into a qvxcAutoLut: tube stages,
// transformers, diodes, the phaser, the simple compressor, the speaker
// distortion stage. The owner implements it and passes itself to fillTable.
template <typename T, int Q>
class qvxcLutTransferFunction
{
public:
    virtual T transfer(T x) = 0;

protected:
    // never deleted through this interface
    ~qvxcLutTransferFunction() = default;
};
