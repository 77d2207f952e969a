#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QUrl>

#include "platform/web.h"
#include "support/doubles.h"

namespace sirol {
namespace {

class UrlSink : public QObject {
    Q_OBJECT
public:
    QStringList seen;
public slots:
    void take(const QUrl& url) { seen << url.toString(); }
};

TEST(WebOpener, OpensOnlyWebAddresses)
{
    UrlSink sink;
    for (const char* scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "take");

    const std::pair<const char*, bool> cases[] = {
        {"https://www.example.com/", true}, {"http://example.org/a?b=1", true}, {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},          {"javascript:alert(1)", false},   {"https://", false},
        {"", false},
    };
    for (const auto& [address, opens] : cases)
        EXPECT_EQ(webOpener().open(QString::fromUtf8(address)), opens) << address;
    EXPECT_EQ(sink.seen, (QStringList{"https://www.example.com/", "http://example.org/a?b=1"}));

    for (const char* scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(WebOpener, FakeRecordsAddresses)
{
    test::ScopedWebOpener fake;
    EXPECT_TRUE(webOpener().open(QStringLiteral("https://sirol.example/")));
    EXPECT_EQ(fake->opened, QStringList{QStringLiteral("https://sirol.example/")});
}

}  // namespace
}  // namespace sirol

#include "test_web.moc"
