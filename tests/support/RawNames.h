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

// Removes `folder` with everything in it when it goes. Declared after the QTemporaryDir that
// made the folder, it runs first: that one removes by decoded names, which miss the raw ones.
class RemovedWithRawNames {
public:
    explicit RemovedWithRawNames(const QString& folder) : folder_(rawChild(folder, "")) {}
    ~RemovedWithRawNames()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    RemovedWithRawNames(const RemovedWithRawNames&) = delete;
    RemovedWithRawNames& operator=(const RemovedWithRawNames&) = delete;

private:
    std::filesystem::path folder_;
};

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
