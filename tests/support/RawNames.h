#pragma once

#include <QFile>
#include <QString>

#include <filesystem>
#include <fstream>

namespace qon::test {

// `rawName` in `folder`, byte for byte: names that are no valid UTF-8 (Shift-JIS names from
// Windows archives) cannot be made through QString.
inline std::filesystem::path rawChild(const QString& folder, const char* rawName)
{
    return std::filesystem::path(QFile::encodeName(folder).toStdString()) / rawName;
}

inline bool makeRawFile(const QString& folder, const char* rawName)
{
    return std::ofstream(rawChild(folder, rawName)).good();
}

inline bool makeRawFolder(const QString& folder, const char* rawName)
{
    return std::filesystem::create_directory(rawChild(folder, rawName));
}

// Changes the process's current folder for the life of the object.
class CurrentFolderChange {
public:
    explicit CurrentFolderChange(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolderChange() { std::filesystem::current_path(previous_); }
    CurrentFolderChange(const CurrentFolderChange&) = delete;
    CurrentFolderChange& operator=(const CurrentFolderChange&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace qon::test
