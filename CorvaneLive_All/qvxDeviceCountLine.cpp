/*
 * Puts a count into words, treating zero and negative counts as none.
 */
#include "CorvaneLive_All/qvxDeviceCountLine.h"

std::string qvxDeviceCountLine(int count, const std::string& kind)
{
    if (count <= 0)
        return "No " + kind + " found";
    return std::to_string(count) + " " + kind + (count == 1 ? "" : "s") + " found";
}
