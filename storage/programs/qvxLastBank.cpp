/*
 * Keeps one bank id between starts as an integer option; each function opens the options file,
 * uses it and closes it again.
 */
#include "storage/programs/qvxLastBank.h"

#include "storage/programs/qvxOptions.h"

namespace {
constexpr const char* kKey = "last bank";
}

int32_t qvxReadLastBank()
{
    qvxTextFile* file = qvxOptions::openOptions(false);
    const int32_t bank = qvxOptions::readOptionInt(file, kKey, -1);
    qvxOptions::closeOptions(file);
    return bank;
}

void qvxRememberLastBank(int32_t bank)
{
    if (bank < 0)
        return;
    // Read before writing: a start on the bank stored rewrites nothing.
    qvxTextFile* file = qvxOptions::openOptions(true);
    // With no key stored this reads -1, which differs from the ids let through above.
    if (qvxOptions::readOptionInt(file, kKey, -1) != bank)
        qvxOptions::writeOptionInt(file, kKey, bank);
    qvxOptions::closeOptions(file);
}
