// The cabinet impulses we ship, by the names their files carry under the
// impulses folder. The impulse generator renders one file per row and the
// amplifiers name their default cabinets from here, so a default always
// names a file that is shipped. Programs stored before the microphones got
// their current names hold the `formerly` name; the convolver's microphone
// renames lead it to the row's file.
#pragma once

#include <cstddef>
#include <iterator>

enum class qvxCabinetImpulse {
    Default4x12,
    HexanA,
    HexanB,
    Rostan,
    Jorx,
    Tierce,
    Fernhold,
    Flex,
    British1972,
    Vintage4x12,
    Fox2x12,
};

struct qvxCabinetImpulseName {
    qvxCabinetImpulse id;
    const char* file;      // relative to the impulses folder
    const char* formerly;  // the name older programs store; null when it never changed
};

// clang-format off
inline constexpr qvxCabinetImpulseName qvxCabinetImpulses[] = {
    {qvxCabinetImpulse::Default4x12, "Default 4x12.ewav", nullptr},
    {qvxCabinetImpulse::HexanA,      "Tolvik Collection/Hexan 4x12/mdx441 (a).ewav",
                                     "Tolvik Collection/Hexan 4x12/md441 (a).ewav"},
    {qvxCabinetImpulse::HexanB,      "Tolvik Collection/Hexan 4x12/sx7 (b).ewav",
                                     "Tolvik Collection/Hexan 4x12/sm7 (b).ewav"},
    {qvxCabinetImpulse::Rostan,      "Tolvik Collection/Rostan 2x12/mdx421.ewav",
                                     "Tolvik Collection/Rostan 2x12/md421.ewav"},
    {qvxCabinetImpulse::Jorx,        "Tolvik Collection/Jorx 4x12/bo bmx3 (b).ewav",
                                     "Tolvik Collection/Jorx 4x12/bo bm3 (b).ewav"},
    {qvxCabinetImpulse::Tierce,      "Tolvik Collection/Tierce 4x12/mdx441 (a).ewav",
                                     "Tolvik Collection/Tierce 4x12/md441 (a).ewav"},
    {qvxCabinetImpulse::Fernhold,    "Tolvik Collection/Fernhold 4x12/sx57 (b).ewav",
                                     "Tolvik Collection/Fernhold 4x12/sm57 (b).ewav"},
    {qvxCabinetImpulse::Flex,        "British Collection/Flex 4x12/sx57 (off axis).ewav",
                                     "British Collection/Flex 4x12/sm57 (off axis).ewav"},
    {qvxCabinetImpulse::British1972, "British Collection/1972/ux87.ewav",
                                     "British Collection/1972/u87.ewav"},
    {qvxCabinetImpulse::Vintage4x12, "Vintage 4x12.ewav", nullptr},
    {qvxCabinetImpulse::Fox2x12,     "Misc/Fox 2x12 AlNiCo.ewav", nullptr},
};
// clang-format on

// Rows in the order of their ids, so an id is its row's index.
constexpr bool qvxCabinetImpulsesInOrder()
{
    for (size_t k = 0; k < std::size(qvxCabinetImpulses); ++k)
        if (size_t(qvxCabinetImpulses[k].id) != k)
            return false;
    return std::size(qvxCabinetImpulses) == size_t(qvxCabinetImpulse::Fox2x12) + 1;
}
static_assert(qvxCabinetImpulsesInOrder());

constexpr const char* qvxCabinetImpulseFile(qvxCabinetImpulse id)
{
    return qvxCabinetImpulses[size_t(id)].file;
}
