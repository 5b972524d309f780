#pragma once

#include <string>

namespace qon {

class QonImage;

// Writes images to files. A failure is thrown as ControlError.
class IQonFileAccess {
public:
    virtual ~IQonFileAccess() = default;
    // The file (UTF-8 path) that the next SaveImage writes.
    virtual void FileName(const std::string& path) = 0;
    virtual void SaveImage(const QonImage& image) = 0;
};

} // namespace qon
