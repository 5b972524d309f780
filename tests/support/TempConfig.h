#pragma once

#include <QTemporaryDir>

#include <string>

namespace qon::test {

// A temporary folder in which tests write configuration files.
class TempConfigDir {
public:
    // Writes `text` to `name` in the folder and returns its path (UTF-8).
    std::string write(const std::string& name, const std::string& text) const;
    std::string path(const std::string& name) const;
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// A simulated camera's configuration; `extra` lines are appended to [Simulator].
std::string simulatorConfig(const std::string& deviceLines, const std::string& simulatorLines = "");

} // namespace qon::test
