// The camera library's GigE Vision fake camera as a program of its own, listening on 127.0.0.1
// until it is killed: a camera that streams from its own CPU time, and that a test can stop
// (SIGSTOP) to play one that has just gone silent.
//
// The library's own fake program draws a ramp with floating-point arithmetic per pixel, which
// caps a 2048 x 2048 camera well below 25 frames per second on a small machine; this one only
// writes each frame's number (64 bits, host order) into its first 8 bytes and leaves the rest,
// so it keeps the frame rate it is set to, and a receiver can tell which frames it got.
#include <arv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

void stampFrameNumber(ArvBuffer* buffer, void*, guint32, guint32, ArvPixelFormat)
{
    // The buffer reports no received size yet while it is being filled; it holds one frame of
    // at least a byte per pixel.
    auto* data = static_cast<std::uint8_t*>(const_cast<void*>(arv_buffer_get_data(buffer, nullptr)));
    const auto pixels = static_cast<std::size_t>(arv_buffer_get_image_width(buffer)) *
                        static_cast<std::size_t>(arv_buffer_get_image_height(buffer));
    const std::uint64_t number = arv_buffer_get_frame_id(buffer);
    if (data && pixels >= sizeof number)
        std::memcpy(data, &number, sizeof number);
}

} // namespace

int main()
{
    ArvGvFakeCamera* camera = arv_gv_fake_camera_new_full("127.0.0.1", "GV01", nullptr);
    if (!arv_gv_fake_camera_is_running(camera)) {
        std::fprintf(stderr, "the GigE fake camera cannot listen on 127.0.0.1\n");
        return 1;
    }
    arv_fake_camera_set_fill_pattern(arv_gv_fake_camera_get_fake_camera(camera), stampFrameNumber, nullptr);
    for (;;)
        pause();
}
