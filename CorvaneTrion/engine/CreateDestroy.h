// The one place engines are made and destroyed: a host calls
// createOurNativePlug once with its format wrapper before using it, and
// destroyOurNativePlug at shut-down.
#pragma once

#include <string>

class qvxFormatWrapper;
class qvxTextFile;

// Settles caption and folders, reads "qualitymode" from "options.ini" and
// makes the 64-bit engine (true, yes or on in any case) or the 32-bit engine
// (anything else, or missing) current in channel 0 of the wrapper.
void createOurNativePlug(qvxFormatWrapper* wrapper);
// Deletes the engines of channel 0 and clears their entries; no engine is
// current afterwards.
void destroyOurNativePlug(qvxFormatWrapper* wrapper);

// "options.ini" of the data folder, opened for reading when it exists; the
// caller frees it with qvxOptions::closeOptions.
qvxTextFile* qvxOpenOptionsFile();
// The bool option rule: "nan" or missing gives def; "true", "yes", "on" in
// any case give true; anything else false.
bool qvxReadOptionBool(qvxTextFile* file, const std::string& key, bool def);
