/*
 * Fixed table pairing each list position with a stored model id and its name, plus the table's
 * length.
 */
#include "dsp/circuit/qvxcTonestackParams.h"

// Position 0 holds id 9 and position 21 holds id 22, so rows can move without changing what stored
// records select; renumbering an id cannot.
const qvxcTonestackModelEntry tonestackModels[22] = {
    {9, "No tonestack"},
    {0, "British"},
    {1, "Tweed guitar"},
    {7, "Tweed bass"},
    {8, "Fox"},
    {5, "Flathill \"Orange\""},
    {6, "Flathill \"Red\""},
    {4, "BluesMaker '62"},
    {2, "Sher'ff"},
    {3, "Driver"},
    {10, "Qvm 900"},
    {11, "Tolvik Hexan"},
    {12, "Tolvik Rostan"},
    {13, "Tolvik Hexan+ (Lead)"},
    {14, "Tolvik Hexan+ (Rythm)"},
    {15, "Tolvik Jorx (Ultra)"},
    {16, "Tolvik Jorx (Crunch)"},
    {17, "Tolvik Jorx (Clean)"},
    {18, "Tolvik Fernhold (Clean)"},
    {19, "Tolvik Fernhold (Lead)"},
    {20, "Tolvik Tierce (Crunch & Lead)"},
    {22, "Tolvik Tierce (Clean)"},
};

int getTonestackModelCount()
{
    // Repeats the array's bound by hand, so both change together; valid positions are 0 to 21.
    return 22;
}
