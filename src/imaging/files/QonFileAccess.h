#pragma once

#include "imaging/controls/IQonFileAccess.h"

#include <QString>

namespace qon {

// Writes frames to image files, choosing the format by the name's extension: ".bmp", and any
// extension no image writer of this build knows, give a Windows bitmap; other known ones
// (png, tif, dng, jpg...) that format. PNG, TIFF and Netpbm files keep the frame's full depth
// (16 bits per sample for formats deeper than 8 bits), DNG files the sensor's samples, the
// others hold what the view shows. Writing is atomic: the file appears complete or not at all,
// and a failed save leaves an existing file of that name as it was.
class QonFileAccess final : public IQonFileAccess {
public:
    void FileName(const std::string& path) override;
    void SaveImage(const QonImage& image) override;

private:
    QString fileName_;
};

} // namespace qon
