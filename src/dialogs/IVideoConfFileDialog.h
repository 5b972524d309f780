#pragma once

#include <QString>

namespace qon {

// The dialog in which the user picks a video configuration file.
class IVideoConfFileDialog {
public:
    virtual ~IVideoConfFileDialog() = default;
    // Shows the dialog modally; returns when it has closed.
    virtual void Show() = 0;
    // The path chosen with OK at this or an earlier showing; empty before the first OK.
    virtual QString strVideoConfFilePath() const = 0;
};

} // namespace qon
