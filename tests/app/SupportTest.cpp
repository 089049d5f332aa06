// The feature-request mail and the version text.
#include "app/Support.hpp"

#include <QTest>
#include <QUrlQuery>

using quillaby::Support;

class SupportTest : public QObject {
    Q_OBJECT

private slots:
    void mailCarriesVersionAndPlatform_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("bodyEnd");
        QTest::newRow("2.1") << "2.1"
                             << "Quillaby 2.1: a feature I would like"
                             << "\n\n\n\n(Quillaby 2.1, Linux)";
        QTest::newRow("no version") << ""
                                    << "Quillaby : a feature I would like"
                                    << "\n\n\n\n(Quillaby , Linux)";
    }
    void mailCarriesVersionAndPlatform() {
        QFETCH(QString, version);
        QFETCH(QString, subject);
        QFETCH(QString, bodyEnd);
        const QUrl url = Support::featureRequestURL(version, "help@example.org");
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), "mailto");
        QCOMPARE(url.path(), "help@example.org");
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), subject);
        const QString body = query.queryItemValue("body", QUrl::FullyDecoded);
        QVERIFY2(body.startsWith("What I would like Quillaby to do:"), qPrintable(body));
        QVERIFY2(body.endsWith(bodyEnd), qPrintable(body));
    }

    void spacesAndLineBreaksArePercentEncoded() {
        const QString text =
            Support::featureRequestURL("2.1", "help@example.org").toString(QUrl::FullyEncoded);
        QVERIFY2(text.startsWith("mailto:help@example.org?subject=Quillaby%202.1%3A%20a%20feature"),
                 qPrintable(text));
        QVERIFY2(text.contains("do%3A%0A%0A%0A%0A%28Quillaby%202.1%2C%20Linux%29"),
                 qPrintable(text));
        QVERIFY2(!text.contains(' ') && !text.contains('+') && !text.contains('\n'),
                 qPrintable(text));
    }

    void builtWithTheProjectVersionAndAddress() {
        QCOMPARE(Support::version(), QStringLiteral(QUILLABY_VERSION));
        QVERIFY(!Support::version().isEmpty());
        QCOMPARE(Support::supportEmail(), QStringLiteral(QUILLABY_SUPPORT_EMAIL));
        QCOMPARE(Support::featureRequestURL().path(), Support::supportEmail());
        Support support;
        QCOMPARE(support.property("featureRequestURL").toUrl(), Support::featureRequestURL());
    }
};

QTEST_GUILESS_MAIN(SupportTest)
#include "SupportTest.moc"
