// The engine's option operations: "options.ini" in the data folder, through
// the shared options facility.
#include "storage/programs/qvxOptions.h"
#include "engine/core/qvxcGenericNative.h"

// Forwards the engine's option calls to qvxOptions, so engine code reaches the options through its
// own class. The methods keep no state here. Those taking a qvxTextFile work on a file the caller
// holds: it comes from openOptions, serves a run of reads or writes, and goes back through
// closeOptions, as loadEngineOptions does. setOptionBool and getOptionBool take no file and need
// only the key. Keys and text pass as C strings, so one with an embedded null character is cut
// there.
template <typename T, int Q>
qvxTextFile* qvxcGenericNative<T, Q>::openOptions(bool forWriting)
{
    return qvxOptions::openOptions(forWriting);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::closeOptions(qvxTextFile* file)
{
    qvxOptions::closeOptions(file);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::setOptionBool(const std::string& key, bool value)
{
    qvxOptions::setOptionBool(key.c_str(), value);
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::writeOptionBool(qvxTextFile* file, const std::string& key, bool value)
{
    qvxOptions::writeOptionBool(file, key.c_str(), value);
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::getOptionBool(const std::string& key, bool defaultValue)
{
    return qvxOptions::getOptionBool(key.c_str(), defaultValue);
}

template <typename T, int Q>
bool qvxcGenericNative<T, Q>::readOptionBool(qvxTextFile* file, const std::string& key, bool defaultValue)
{
    return qvxOptions::readOptionBool(file, key.c_str(), defaultValue);
}

// Unlike the bool and int writers, this one hands a result back from the facility.
template <typename T, int Q>
bool qvxcGenericNative<T, Q>::writeOptionString(qvxTextFile* file, const std::string& key, const std::string& value)
{
    return qvxOptions::writeOptionString(file, key.c_str(), value.c_str());
}

template <typename T, int Q>
void qvxcGenericNative<T, Q>::writeOptionInt(qvxTextFile* file, const std::string& key, int32_t value)
{
    qvxOptions::writeOptionInt(file, key.c_str(), value);
}

template <typename T, int Q>
std::string qvxcGenericNative<T, Q>::readOptionString(qvxTextFile* file, const std::string& key,
                                                      const std::string& defaultValue)
{
    // Both c_str() pointers stay valid until the call returns, and the result is a std::string of
    // the caller's own.
    return qvxOptions::readOptionString(file, key.c_str(), defaultValue.c_str());
}

// loadEngineOptions calls this only once readOptionString has given non-empty text for the same
// key; otherwise it takes its own default, such as 1 for "enable automation".
template <typename T, int Q>
int32_t qvxcGenericNative<T, Q>::readOptionInt(qvxTextFile* file, const std::string& key, int32_t defaultValue)
{
    return qvxOptions::readOptionInt(file, key.c_str(), defaultValue);
}

// The template bodies are in a .cpp, so other sources can link only to what is instantiated here.
// A method added above needs its line in this list, with a matching signature.
#define QVX_INSTANTIATE_OPTIONS(T, Q)                                                                            \
    template qvxTextFile* qvxcGenericNative<T, Q>::openOptions(bool);                                            \
    template void qvxcGenericNative<T, Q>::closeOptions(qvxTextFile*);                                           \
    template void qvxcGenericNative<T, Q>::setOptionBool(const std::string&, bool);                              \
    template void qvxcGenericNative<T, Q>::writeOptionBool(qvxTextFile*, const std::string&, bool);              \
    template bool qvxcGenericNative<T, Q>::getOptionBool(const std::string&, bool);                              \
    template bool qvxcGenericNative<T, Q>::readOptionBool(qvxTextFile*, const std::string&, bool);               \
    template bool qvxcGenericNative<T, Q>::writeOptionString(qvxTextFile*, const std::string&, const std::string&); \
    template void qvxcGenericNative<T, Q>::writeOptionInt(qvxTextFile*, const std::string&, int32_t);            \
    template std::string qvxcGenericNative<T, Q>::readOptionString(qvxTextFile*, const std::string&,             \
                                                                   const std::string&);                          \
    template int32_t qvxcGenericNative<T, Q>::readOptionInt(qvxTextFile*, const std::string&, int32_t);

// A further pair of sample type and Q needs its own line here, or its option calls stay unresolved
// at link time.
QVX_INSTANTIATE_OPTIONS(float, 0)
QVX_INSTANTIATE_OPTIONS(double, 1)
