/*
 * Builds configuration text for a simulated camera and writes such files into a temporary folder
 * that goes with its object.
 */
#include "support/TempConfig.h"

#include <QDir>

#include <fstream>

namespace qon::test {

std::string TempConfigDir::path(const std::string& name) const
{
    return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString();
}

std::string TempConfigDir::write(const std::string& name, const std::string& text) const
{
    const std::string file = path(name);
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

std::string simulatorConfig(const std::string& deviceLines, const std::string& simulatorLines)
{
    return "[Device]\nBackend=Simulator\n" + deviceLines + "\n[Simulator]\n" + simulatorLines + "\n";
}

} // namespace qon::test
