// Formats a skin's value format ("ValuePrintf", "qvxToolTip") without ever
// handing the skin's text to printf: the first numeric conversion takes the
// value, every "%s" takes the unit, "%%" is a percent sign, and any other
// conversion (a second number, "%n", "*" widths) is dropped. Widths and
// precisions above 64 are cut to 64.
#pragma once

#include <wx/string.h>

wxString qvxFormatValue(const wxString& format, double value, const wxString& unit);
