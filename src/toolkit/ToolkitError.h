#pragma once

#include <QString>

#include <stdexcept>
#include <system_error>

namespace qon {

// A folder or drive that could not be read, with the system's error number and description.
class ToolkitError : public std::runtime_error {
public:
    explicit ToolkitError(const std::error_code& ec)
        : std::runtime_error(ec.message()), number_(ec.value()), description_(QString::fromStdString(ec.message()))
    {
    }
    int number() const { return number_; }
    const QString& description() const { return description_; }
    // "N : description", as the dialogs show it.
    QString messageText() const { return QString::number(number_) + QStringLiteral(" : ") + description_; }

private:
    int number_;
    QString description_;
};

} // namespace qon
