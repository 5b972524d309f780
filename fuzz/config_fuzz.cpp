// Fuzzes the configuration reader through the capture control's Open path, as the program
// uses it: the input is a configuration file on disk, opened on the simulated camera. Every
// input must end in a documented error code or a successful open; an open device must give
// an image of its configured size (or code 12) and, where a grab is quick, a frame.
#include "imaging/core/QonImage.h"
#include "imaging/core/AsciiCase.h"
#include "imaging/capture/ConfigReader.h"
#include "imaging/capture/IniFile.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "imaging/backends/simulator/SimulatedCamera.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace qon;

void require(bool condition, const char* what, std::int32_t code)
{
    if (!condition) {
        std::fprintf(stderr, "config_fuzz: %s (code %d)\n", what, code);
        std::abort();
    }
}

// One file per fuzzing process, rewritten for every input.
const std::string& inputPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/qon_config_fuzz_XXXXXX";
        const int fd = mkstemp(name);
        require(fd >= 0, "cannot create the input file", 0);
        close(fd);
        std::atexit([] { std::remove(inputPath().c_str()); });
        return std::string(name);
    }();
    return path;
}

void writeInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(inputPath().c_str(), "wb");
    require(file != nullptr, "cannot write the input file", 0);
    require(std::fwrite(data, 1, size, file) == size, "cannot write the input file", 0);
    std::fclose(file);
}

// A grab in normal mode waits up to one frame time (at most TimeoutMs): grab only when that
// is short, and only frames small enough to copy many times a second. The sizes up to the
// largest frame are still prepared, which is where their memory is taken.
bool grabIsQuick(const std::uint8_t* data, std::size_t size, const QonImage& image)
{
    IniFile ini;
    if (IniFile::parse(std::string_view(reinterpret_cast<const char*>(data), size), ini) != ErrorCode::None)
        return false;
    ConfigReader reader(ini);
    const std::int64_t frameTimeMs = reader.integer("Simulator", "FrameTimeMs", 0, 10000, 10);
    return reader.error() == ErrorCode::None && frameTimeMs <= 1 && image.sizeBytes() <= (std::size_t{64} << 20);
}

std::unique_ptr<CaptureBackend> simulatorOnly(std::string_view name)
{
    if (equalsIgnoringAsciiCase(name, "Simulator"))
        return std::make_unique<SimulatedCamera>();
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    writeInput(data, size);
    QonVideo_Tesk video(simulatorOnly);
    video.ConfFilePath(inputPath());
    video.Open();
    std::int32_t code = -1;
    video.GetErrorCode(code);
    std::int32_t kind = -1;
    video.GetDeviceKind(kind);
    if (code != 0) {
        // Only a readable file was given, and the simulator reports no device errors at open.
        require(code == 2 || code == 3 || code == 4, "Open ended in a code it cannot give here", code);
        require(kind == DeviceKind::None, "a failed Open left a device", kind);
        return 0;
    }
    require(kind == DeviceKind::SimulatedCamera || kind == DeviceKind::NoTriggerModes, "unknown device kind", kind);

    QonImage image;
    video.PrepareImage(image);
    video.GetErrorCode(code);
    require(code == 0 || code == 12, "PrepareImage ended in an undocumented code", code);
    if (code == 12) {
        require(image.isEmpty(), "an image without memory kept a size", code);
        return 0;
    }
    require(!image.isEmpty() && image.data() != nullptr, "a prepared image has no pixels", code);
    require(image.ImageWidth() <= 16384 && image.ImageHeight() <= 16384, "a frame larger than the largest", code);

    if (grabIsQuick(data, size, image)) {
        video.Grab(image);
        video.GetErrorCode(code);
        require(code == 0 || code == 8 || code == 11, "Grab ended in an undocumented code", code);
    }
    video.Close();
    return 0;
}
