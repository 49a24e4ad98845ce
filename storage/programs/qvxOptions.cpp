#include "storage/programs/qvxOptions.h"

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxPathReports.h"

#include <climits>
#include <cstdio>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

const char kMissing[] = "nan";   // stands for a missing key
const char kSection[] = "options";

}  // namespace

std::string qvxOptions::path()
{
    return qvxReportedDataFilePath("options.ini");
}

qvxTextFile* qvxOptions::openOptions(bool forWriting)
{
    const std::string name = path();
    auto* file = new qvxTextFile(name);
    if (name.empty())
        return file;
    if (forWriting) {
        file->setEncoding(qvxTextEncoding_Utf16LE);
        if (!file->Open()) {
            QVX_LOG(QVX_LOG_WARNING, "Could not open %s. Will try to create", name.c_str());
            file->setEncoding(qvxTextEncoding_Utf16LE);
            if (!file->Create())
                QVX_LOG(QVX_LOG_ERROR, "Could not create %s", name.c_str());
        }
    } else if (file->Exists()) {
        file->Open();
    }
    return file;
}

void qvxOptions::closeOptions(qvxTextFile* file)
{
    delete file;
}

void qvxOptions::setOptionBool(const char* key, bool value)
{
    qvxTextFile* file = openOptions(true);
    writeOptionBool(file, key, value);
    closeOptions(file);
}

bool qvxOptions::getOptionBool(const char* key, bool def)
{
    qvxTextFile* file = openOptions(false);
    bool value = readOptionBool(file, key, def);
    closeOptions(file);
    return value;
}

void qvxOptions::writeOptionBool(qvxTextFile* file, const char* key, bool value)
{
    writeOptionString(file, key, value ? "true" : "false");
}

void qvxOptions::writeOptionInt(qvxTextFile* file, const char* key, int32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    writeOptionString(file, key, text);
}

bool qvxOptions::writeOptionString(qvxTextFile* file, const char* key, const char* text)
{
    if (!file || !key)
        return false;
    // Every other copy of the key goes, wherever it stands, so the line
    // written is the one every reader finds (also an earlier version, which
    // takes the first copy anywhere in the file). The file is written once,
    // by setValue, which refuses what would not read back (a key whose lines
    // can be section headers, too); then the lines are put back.
    std::vector<std::pair<std::string, int32_t>> lines;
    for (size_t i = 0; i < file->GetLineCount(); ++i)
        lines.emplace_back(file->GetLine(i), file->GetLineType(i));
    for (size_t i = file->GetLineCount(); i-- > 0;)
        if (qvxTextFile::isKeyValueLine(file->GetLine(i), key))
            file->RemoveLine(i);
    if (file->setValue(kSection, key, text ? text : "", false))
        return true;
    file->Clear();
    for (const auto& [line, type] : lines)
        file->AddLine(line, type);
    return false;
}

bool qvxOptions::readOptionBool(qvxTextFile* file, const char* key, bool def)
{
    const std::string text = readOptionString(file, key, kMissing);
    if (text == kMissing)
        return def;
    return strcasecmp(text.c_str(), "true") == 0 || strcasecmp(text.c_str(), "yes") == 0 ||
           strcasecmp(text.c_str(), "on") == 0;
}

int32_t qvxOptions::readOptionInt(qvxTextFile* file, const char* key, int32_t def)
{
    const std::string text = readOptionString(file, key, kMissing);
    if (text == kMissing)
        return def;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return int32_t(value);
}

std::string qvxOptions::readOptionString(qvxTextFile* file, const char* key, const char* def)
{
    const std::string fallback = def ? def : "";
    if (!file || !key)
        return fallback;
    // Where writes put the key first; then anywhere, for files written by
    // hand or by earlier versions.
    std::string value;
    if (file->getValueInSection(kSection, key, false, value))
        return value;
    return file->getValue(key, fallback);
}
