// qon-cameras: lists the cameras attached now with their modes, or writes a configuration file
// that opens one of them in one mode.

#include "imaging/backends/BuiltInFinders.h"

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qon::CameraFinder;
using qon::CameraMode;
using qon::FoundCamera;

constexpr const char* usageText =
    "Usage: qon-cameras [--write FOLDER ID MODE]\n"
    "\n"
    "Without arguments: lists the cameras attached now, one line each starting with its id, and\n"
    "below each its modes, one a line, as WIDTHxHEIGHT:FORMAT[@FPS] (the default one marked).\n"
    "GenICam cameras are searched for on every network interface and on USB.\n"
    "\n"
    "--write FOLDER ID MODE  writes a configuration file that opens camera ID in MODE as a new\n"
    "                        file in FOLDER (never over an existing one) and prints its path.\n"
    "--help                  shows this text.\n";

// Hands back the exit status, so a caller can report and leave in one statement; list stores it
// instead and goes on.
int fail(const std::string& why)
{
    std::cerr << "qon-cameras: " << why << '\n';
    return 1;
}

// "GenICam  GigE 192.168.1.20  Maker Model  serial 123  in use: another program controls it"
std::string facts(const FoundCamera& camera)
{
    std::string text = camera.backend;
    // Puts two spaces before each part and skips empty ones, so a fact the camera does not supply
    // leaves no gap in the line.
    const auto add = [&text](const std::string& part) {
        if (!part.empty())
            text += "  " + part;
    };
    std::string where = camera.interfaceName;
    // An address equal to the id is left out, because print already starts the line with the id.
    if (camera.address != camera.id && !camera.address.empty())
        where += (where.empty() ? "" : " ") + camera.address;
    add(where);
    // The space goes in only between two non-empty names; when both are empty the part is empty
    // too and add drops it.
    add(camera.vendor + (camera.vendor.empty() || camera.model.empty() ? "" : " ") + camera.model);
    add(camera.serial.empty() ? "" : "serial " + camera.serial);
    add(camera.inUse ? "in use" : "");
    add(camera.note);
    return text;
}

void print(const FoundCamera& camera)
{
    std::cout << camera.id << "  " << facts(camera) << '\n';
    for (std::size_t i = 0; i < camera.modes.size(); ++i) {
        const CameraMode& mode = camera.modes[i];
        std::cout << "  " << mode.text();
        if (!mode.source.empty())
            std::cout << "  from " << mode.source;
        // defaultMode is an index into modes; when it lies outside them, no mode is marked.
        if (i == camera.defaultMode)
            std::cout << "  default";
        std::cout << '\n';
    }
}

int list()
{
    // One failed search makes the status 1 for the whole run, even when other finders list
    // cameras.
    int status = 0;
    for (const auto& finder : qon::builtInFinders()) {
        try {
            for (const FoundCamera& camera : finder->find())
                print(camera);
        } catch (const std::runtime_error& e) {
            // The other back ends' cameras are listed all the same.
            status = fail(std::string("a search failed: ") + e.what());
        }
    }
    return status;
}

// Searches the finders in turn and acts on the first camera with this id, so the finders after it
// are not searched.
int write(const std::string& folder, std::string_view id, std::string_view modeText)
{
    // Failed searches are only remembered here and reported when no camera matches, as in "no
    // camera X is attached; a search failed: ...", since the camera may belong to a back end that
    // could not search.
    std::string failedSearches;
    for (const auto& finder : qon::builtInFinders()) {
        std::vector<FoundCamera> cameras;
        // The try covers the search alone: an exception from building or writing the configuration
        // must reach main as the reason for the failure, not count as a failed search.
        try {
            cameras = finder->find();
        } catch (const std::runtime_error& e) {
            failedSearches += std::string("; a search failed: ") + e.what();
            continue;
        }
        for (const FoundCamera& camera : cameras) {
            if (camera.id != id)
                continue;
            const std::optional<CameraMode> mode = qon::parseMode(camera, modeText);
            // For a camera with modes A and B, asking for C ends in "camera X has no mode C (its
            // modes: A, B)".
            if (!mode) {
                std::string modes;
                for (const CameraMode& m : camera.modes)
                    modes += (modes.empty() ? "" : ", ") + m.text();
                return fail("camera " + camera.id + " has no mode " + std::string(modeText)
                            + (modes.empty() ? " (it lists none)" : " (its modes: " + modes + ')'));
            }
            // The text is built before writeNewConfiguration is called, so if building it throws,
            // that call is not made.
            const std::string text = finder->configuration(camera, *mode);
            std::cout << qon::writeNewConfiguration(folder, qon::configurationFileName(camera, *mode), text).string()
                      << '\n';
            return 0;
        }
    }
    return fail("no camera " + std::string(id) + " is attached" + failedSearches);
}

} // namespace

int main(int argc, char** argv)
{
    // With argc 1, argv[1] is a null pointer, from which no string_view may be made.
    const std::string_view first = argc > 1 ? argv[1] : "";
    try {
        if (argc == 1)
            return list();
        if (argc == 2 && (first == "--help" || first == "-h")) {
            std::cout << usageText;
            return 0;
        }
        if (argc == 5 && first == "--write")
            return write(argv[2], argv[3], argv[4]);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // Reached with arguments that fit none of the forms above. Status 2 sets wrong usage apart
    // from the 1 of a failed run, and the text goes to standard error, whereas --help prints it to
    // standard output.
    std::cerr << usageText;
    return 2;
}
