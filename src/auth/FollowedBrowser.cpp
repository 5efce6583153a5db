#include "auth/FollowedBrowser.h"

#include "auth/LocalFile.h"

namespace tallyglass {

std::string FollowedBrowser::databaseStamp(const std::filesystem::path& database) {
    std::string text;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        std::filesystem::path file = database;
        file += suffix;
        if (!text.empty()) text += ';';
        // A companion that is not there has a stamp too: its appearing is a change.
        if (const auto stamp = LocalFile::stampOf(file, LocalFile::Links::follow)) {
            text += std::to_string(stamp->device) + ':' + std::to_string(stamp->inode) + ':' +
                    std::to_string(stamp->size) + ':' + std::to_string(stamp->modifiedNanoseconds);
        } else {
            text += '-';
        }
    }
    return text;
}

}  // namespace tallyglass
