/*
 * The source is read whole before anything is written, and the copy goes through the replacing
 * writer, so a failed read leaves an older copy as it was.
 */
#include "base/core/qvxDamagedCopy.h"

#include <memory>

#include "base/core/qvxFile.h"

std::string qvxDamagedCopyPath(const std::string& path)
{
    return path + ".damaged";
}

bool qvxKeepDamagedCopy(const std::string& path)
{
    qvxFile file(path, qvxFile::modeRead);
    if (!file.IsOpened())
        return false;
    int32_t size = 0;
    const std::unique_ptr<uint8_t[]> bytes(file.readAll(size));
    if (!bytes)
        return false;
    return qvxWriteFileReplacing(qvxDamagedCopyPath(path), bytes.get(), size_t(size));
}
