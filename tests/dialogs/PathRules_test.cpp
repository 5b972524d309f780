#include "dialogs/PathRules.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* folder;
    const char* typed;
    const char* expected;
};

// The same cases in Windows form and in the form of the other systems.
void checkSaveFilePaths(QChar separator, std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        const QString got = qon::saveFilePath(QString::fromUtf8(c.folder), QString::fromUtf8(c.typed),
                                              QStringLiteral("bmp"), separator);
        EXPECT_EQ(got.toStdString(), c.expected) << c.folder << " + " << c.typed;
    }
}

TEST(SaveFilePath, JoinsOnceAndAppendsTheExtensionWhenTheTypedNameHasNoDot)
{
    checkSaveFilePaths(QLatin1Char('\\'), {
        {"C:\\pics", "img", "C:\\pics\\img.bmp"},
        {"C:\\", "img", "C:\\img.bmp"},                      // a drive root gets no second separator
        {"C:\\pics", "img.png", "C:\\pics\\img.png"},        // kept as typed
        {"C:\\photo.set", "img", "C:\\photo.set\\img.bmp"},  // a dot in the folder is no extension
        {"C:\\pics", "old.bmp", "C:\\pics\\old.bmp"},        // an existing file clicked in the list
        {"C:\\pics", "sub.d\\img", "C:\\pics\\sub.d\\img.bmp"},
        {"C:\\pics", "img.", "C:\\pics\\img."},
    });
    checkSaveFilePaths(QLatin1Char('/'), {
        {"/pics", "img", "/pics/img.bmp"},
        {"/", "img", "/img.bmp"},
        {"/pics", "img.png", "/pics/img.png"},
        {"/photo.set", "img", "/photo.set/img.bmp"},
        {"/pics", "old.bmp", "/pics/old.bmp"},
        {"/pics", "sub.d/img", "/pics/sub.d/img.bmp"},
    });
    // Nothing to append without a default extension.
    EXPECT_EQ(qon::saveFilePath(QStringLiteral("/pics"), QStringLiteral("img"), QString(), QLatin1Char('/')),
              QStringLiteral("/pics/img"));
}

} // namespace
