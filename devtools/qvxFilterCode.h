// Source text for the filters designed in the Bode comparison dialog: the
// one-shot form (constant arguments on FILTER1..3) and the dynamic form
// (one table per quantity over pot positions, looked up at the target's
// pot position on FILTERNAME1..3). Numbers always carry a decimal point,
// whatever the program's locale.
#pragma once

#include <string>
#include <vector>

#include "devtools/qvxBodeAnalysis.h"

// One pot position with the filter settings that belong to it.
struct qvxPotEntry {
    double position = 0.0;
    float frequency[3] = {0, 0, 0};
    float dB[3] = {0, 0, 0};
    float q = 0;
    int32_t type[3] = {0, 0, 0};
    float totalGain = 0;
};

enum class qvxPotQuantity { Frequency, DB, TotalGain, Q };

// The entries of the whole process, in the order entered; never shortened.
std::vector<qvxPotEntry>& qvxPotEntries();
// An entry of the settings at a position.
qvxPotEntry qvxMakePotEntry(double position, const qvxBodeSettings& s);

std::string qvxOneShotFilterCode(const qvxBodeSettings& s);
std::string qvxDynamicFilterCode(const std::vector<qvxPotEntry>& entries);
// "static iARRAY name[] = { {pos, value}, ... };\n" over every entry; n 0..2.
std::string qvxArrayTable(const std::string& name, qvxPotQuantity quantity, int n,
                          const std::vector<qvxPotEntry>& entries);
// printf's "%.<decimals>f" with a decimal point in every locale.
std::string qvxFixed(double value, int decimals);
