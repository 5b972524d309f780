#pragma once

// A configuration file written for a found camera, opened as the program opens it.

#include "imaging/capture/CameraDiscovery.h"
#include "support/VideoSession.h"

#include <gtest/gtest.h>

#include <string>

namespace qon::test {

// Opens the file at `path` through the capture control and grabs a frame of `mode`'s size and
// format.
inline void expectOpensAndGrabs(const std::string& path, const CameraMode& mode)
{
    SCOPED_TRACE(path + " for " + mode.text());
    VideoSession s;
    s.video.ConfFilePath(path);
    s.video.Open();
    std::string detail;
    s.video.GetErrorDetail(detail);
    ASSERT_EQ(s.code(), 0) << detail;
    ASSERT_EQ(s.grab(), 0);
    EXPECT_EQ(s.image.ImageWidth(), mode.width);
    EXPECT_EQ(s.image.ImageHeight(), mode.height);
    EXPECT_EQ(s.image.pixelFormat(), pixelFormatNamed(mode.format));
}

} // namespace qon::test
