#include "app/QonApplication.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>

// Every test program runs under the program's own application object: its font and its
// guard against exceptions that escape event handlers.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qon::QonApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
