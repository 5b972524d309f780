#pragma once

#include "imaging/capture/CameraDiscovery.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qon {

// The cameras of every back end that can list them.
using CameraFinders = std::vector<std::unique_ptr<CameraFinder>>;

// What one search found: the cameras with the finder that writes their configuration, and,
// for each back end whose search failed, why.
struct SearchResult {
    struct Entry {
        FoundCamera camera;
        std::shared_ptr<CameraFinder> finder;
    };
    std::vector<Entry> cameras;
    std::vector<std::string> failures;
};

// Runs the finders' searches on a thread of their own, so the window stays live while a
// discovery waits for answers, and reports once all are done. A search that is abandoned (the
// dialog cancelled or closed) finishes on its own; its result goes nowhere, and the program
// waits for it before it quits, so no search is cut off inside a camera library.
class CameraSearch final : public QObject {
    Q_OBJECT
public:
    explicit CameraSearch(std::function<CameraFinders()> makeFinders, QObject* parent = nullptr);
    ~CameraSearch() override;

    // Starts a search; one under way is abandoned.
    void start();
    // Abandons the search under way.
    void cancel();
    bool running() const;

Q_SIGNALS:
    void finished(const qon::SearchResult& result);

private:
    struct Run;
    std::function<CameraFinders()> makeFinders_;
    std::shared_ptr<Run> run_;
};

} // namespace qon
