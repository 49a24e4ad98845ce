// The user's global options: "options.ini" in the data folder, "key = value"
// lines under the section "options". Reads look there first, then anywhere
// in the file (keys written by hand, or left by earlier versions above or
// outside the section); a write puts the key at the top of the section and
// takes every other copy of it out, so the value written is the value read.
// A new file is UTF-16 little-endian with its byte-order mark; an existing
// file keeps its encoding. Every write rewrites the file at once. The
// engine's operations of the same names forward here.
#pragma once

#include "base/textfile/qvxTextFile.h"

#include <cstdint>
#include <string>

// An option as a new file holds it: the key and the text of its default.
struct qvxOptionDefault {
    const char* key;
    const char* text;
};

class qvxOptions {
public:
    // The options a player edits, each at the value a missing key reads as,
    // in the order a new file lists them.
    static constexpr qvxOptionDefault kDefaults[] = {
        {"unit_height", "0"},
        {"enable automation", "1"},
        {"auto select cabs", "true"},
        {"qualitymode", "false"},
        {"log once", "false"},
        {"log", "false"},
        {"website", ""},
    };

    // A first start's file: when nothing (no file, folder or link) stands at
    // path(), writes "options.ini" with every option of kDefaults, in the
    // encoding of a new file, in one replacing write. Whatever stands there
    // is left as it is. False, with the reason logged, when nothing could be
    // written (a read-only data folder, say); every read then answers its
    // default as before, so a start goes on.
    static bool writeDefaultsWhenMissing();

    // "<data folder>/options.ini"; empty when there is no data folder.
    static std::string path();

    // A new text file for the options (never null; the caller passes it to
    // closeOptions). For writing it is read or, when missing, created; an
    // existing file that cannot be read is never overwritten. Without a file
    // every read answers its default.
    static qvxTextFile* openOptions(bool forWriting);
    // Deletes the object (null allowed); writes nothing.
    static void closeOptions(qvxTextFile* file);

    static void setOptionBool(const char* key, bool value);
    // Reads the file once for as long as it stays as it was (path, inode,
    // size, modification and change time) and this process writes no option:
    // each later call costs one stat. A file changed within the file clock's
    // current tick could change again unseen, and is read on every call until
    // the tick is past. Any thread.
    static bool getOptionBool(const char* key, bool def);

    static void writeOptionBool(qvxTextFile* file, const char* key, bool value);
    static void writeOptionInt(qvxTextFile* file, const char* key, int32_t value);
    // True when the file was written; false (file and lines unchanged) when
    // the line would not read back as written. An empty text leaves the
    // option missing.
    static bool writeOptionString(qvxTextFile* file, const char* key, const char* text);

    // "true", "yes", "on" (any case) read true, anything else false; the value
    // "nan" or a missing key gives def.
    static bool readOptionBool(qvxTextFile* file, const char* key, bool def);
    // Leading decimal digits, no sign ("3x" reads 3, "-2" reads 0); the value
    // "nan" or a missing key gives def. Saturates at INT32_MAX.
    static int32_t readOptionInt(qvxTextFile* file, const char* key, int32_t def);
    static std::string readOptionString(qvxTextFile* file, const char* key, const char* def);
};
