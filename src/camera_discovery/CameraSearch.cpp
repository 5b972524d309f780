/*
 * Each start() makes a Run shared by the search object, its thread and the queued call that brings
 * the result back to the application's thread. The thread asks the finders one after another. A
 * result is delivered only while its Run is current, so cancel() need not wait.
 */
#include "camera_discovery/CameraSearch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <exception>

namespace qon {

// One search: the thread, and whether anybody still waits for it.
struct CameraSearch::Run {
    std::atomic<bool> abandoned{false};
};

CameraSearch::CameraSearch(std::function<CameraFinders()> makeFinders, QObject* parent)
    : QObject(parent), makeFinders_(std::move(makeFinders))
{
}

CameraSearch::~CameraSearch()
{
    cancel();
}

void CameraSearch::start()
{
    cancel();
    auto run = std::make_shared<Run>();
    run_ = run;
    QPointer<CameraSearch> self(this);
    auto finders = std::make_shared<CameraFinders>(makeFinders_());
    QThread* thread = QThread::create([run, finders, self] {
        SearchResult result;
        for (std::unique_ptr<CameraFinder>& owned : *finders) {
            // Each entry shares ownership of its finder, which thus outlives the thread for as
            // long as the result is kept.
            std::shared_ptr<CameraFinder> finder(std::move(owned));
            try {
                for (FoundCamera& camera : finder->find())
                    result.cameras.push_back({std::move(camera), finder});
            } catch (const std::exception& error) {
                result.failures.emplace_back(error.what());
            }
        }
        if (run->abandoned)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [run, self, result = std::move(result)] {
                // Checked again because cancel() may have run after the call was queued. run_ is
                // cleared before the signal, so running() is already false in the slots.
                if (self && !run->abandoned && self->run_ == run) {
                    self->run_.reset();
                    Q_EMIT self->finished(result);
                }
            },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A search still under way when the program quits is waited for, not cut off.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread, [thread] { thread->wait(); });
    thread->start();
}

void CameraSearch::cancel()
{
    if (run_)
        run_->abandoned = true;
    run_.reset();
}

bool CameraSearch::running() const
{
    return run_ != nullptr;
}

} // namespace qon
