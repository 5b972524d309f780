#include "app/QonApplication.h"

#include <QFont>

#include <cstdio>
#include <exception>

namespace qon {
namespace {

void reportEscaped(const char* what)
{
    std::fprintf(stderr, "QONSample: an event handler failed and was stopped: %s\n", what);
}

} // namespace

QonApplication::QonApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("QONSample"));
    // The windows place their controls in pixels; a 12-pixel Japanese UI font fits them.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("Yu Gothic UI"), QStringLiteral("MS UI Gothic"), font.family()});
    font.setPixelSize(12);
    setFont(font);
}

bool QonApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        reportEscaped(error.what());
    } catch (...) {
        reportEscaped("an exception of unknown type");
    }
    // The event counts as not handled; the program goes on with the next one.
    return false;
}

} // namespace qon
