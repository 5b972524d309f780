#pragma once

// The library's GigE fake camera inside the test's own process, on 127.0.0.1.

#include <arv.h>

#include <chrono>
#include <string>
#include <thread>

namespace qon::test {

// Starts the fake with the library's description, or `description` (a GenICam XML file). Only
// one can listen on the control port of 127.0.0.1 at a time, and a fake of an earlier test (or
// another test program) may still hold it briefly: this retries for up to 30 s. Check
// arv_gv_fake_camera_is_running() on what it returns.
inline ArvGvFakeCamera* startGigEFake(const std::string& description = {})
{
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        ArvGvFakeCamera* fake =
            arv_gv_fake_camera_new_full("127.0.0.1", "GV01", description.empty() ? nullptr : description.c_str());
        if (arv_gv_fake_camera_is_running(fake) || Clock::now() > giveUp)
            return fake;
        g_object_unref(fake);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// The fake, started by startGigEFake, released with the holder.
class GigEFakeHolder {
public:
    explicit GigEFakeHolder(const std::string& description = {}) : fake_(startGigEFake(description)) {}
    ~GigEFakeHolder() { g_object_unref(fake_); }
    GigEFakeHolder(const GigEFakeHolder&) = delete;
    GigEFakeHolder& operator=(const GigEFakeHolder&) = delete;

    bool running() const { return arv_gv_fake_camera_is_running(fake_); }

protected:
    ArvFakeCamera* camera() const { return arv_gv_fake_camera_get_fake_camera(fake_); }

private:
    ArvGvFakeCamera* fake_;
};

// The GenICam description the library's fake serves of its own, to edit.
inline std::string fakeDescription()
{
    ArvFakeCamera* description = arv_fake_camera_new("X");
    std::size_t size = 0;
    const char* text = arv_fake_camera_get_genicam_xml(description, &size);
    std::string xml(text, size);
    g_object_unref(description);
    return xml;
}

} // namespace qon::test
