#pragma once

#include <QString>

namespace qon {

// The dialog in which the user names the file to save (an image; a configuration).
class IFileSaveDialog {
public:
    virtual ~IFileSaveDialog() = default;
    // File-name pattern of the file list; applied at once.
    virtual void setStrPattern(const QString& strPat) = 0;
    // Extension appended to a typed name that has none.
    virtual void setStrDefaultExtension(const QString& strExt) = 0;
    // The folder the lists start in at the next showings; empty: the program's folder.
    virtual void setStrStartFolder(const QString& folder) = 0;
    // Shows the dialog modally; returns when it has closed.
    virtual void Show() = 0;
    // The chosen full path; empty after Cancel or when the dialog was closed without OK.
    virtual QString strFilePath() const = 0;
};

} // namespace qon
