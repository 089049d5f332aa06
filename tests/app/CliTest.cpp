// quillaby-cli as a script sees it: what a scan and a folder search could not
// read is counted and named in the JSON, and a cache that cannot be written
// is an error, never a silent success.
#include <filesystem>
#include <fstream>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path write(const fs::path& p, const std::string& contents) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << contents;
    return p;
}

std::string jpeg(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x * y) % 256));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes.toStdString();
}

struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString output;
    QString error;
};

} // namespace

class CliTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    fs::path root() const { return fs::path(dir_.path().toStdString()); }

    Run cli(const QStringList& args, const QStringList& unset = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& name : unset) {
            env.remove(name);
        }
        env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
        env.insert("XDG_DATA_HOME", dir_.filePath("data"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUILLABY_CLI), args);
        Run run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            return run;
        }
        run.exitCode = process.exitCode();
        const QByteArray output = process.readAllStandardOutput();
        run.json = QJsonDocument::fromJson(output).object();
        run.output = QString::fromUtf8(output);
        run.error = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    static QMap<QString, QString> skipped(const QJsonObject& json) {
        QMap<QString, QString> out;
        for (const auto& entry : json["skipped"].toArray()) {
            out[entry.toObject()["path"].toString()] = entry.toObject()["reason"].toString();
        }
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void helpAndVersion_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("printed"); // the start of standard output
        const QString version = QStringLiteral("quillaby-cli " QUILLABY_VERSION "\n");
        QTest::newRow("scan --help") << QStringList{"scan", "--help"} << 0
                                     << "usage: quillaby-cli scan --library DIR";
        QTest::newRow("folders --help") << QStringList{"folders", "--help"} << 0
                                        << "usage: quillaby-cli folders DIR...";
        QTest::newRow("contacts --help") << QStringList{"contacts", "--help"} << 0
                                         << "usage: quillaby-cli contacts (--vdir DIR";
        QTest::newRow("help after other options")
            << QStringList{"scan", "--library", "/nowhere", "-h"} << 0
            << "usage: quillaby-cli scan";
        // After "--" it is a folder's name, and no such folder exists.
        QTest::newRow("folders -- -h") << QStringList{"folders", "--", "-h"} << 2 << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "usage: quillaby-cli <command>";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version;
        QTest::newRow("-V") << QStringList{"-V"} << 0 << version;
        QTest::newRow("unknown option") << QStringList{"scan", "--bogus"} << 2 << "";
    }
    void helpAndVersion() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, printed);
        const Run run = cli(args);
        QCOMPARE(run.exitCode, exitCode);
        if (printed.isEmpty())
            QVERIFY2(run.output.isEmpty(), qPrintable(run.output));
        else
            QVERIFY2(run.output.startsWith(printed), qPrintable(run.output));
    }

    void skippedFilesAreCountedAndNamed() {
        const fs::path tree = root() / "library";
        write(tree / "good.jpg", jpeg(64, 48));
        const std::string whole = jpeg(64, 48);
        write(tree / "cut.jpg", whole.substr(0, whole.size() * 2 / 3));
        write(tree / "empty.jpg", "");
        write(tree / "notes.png", "these are notes, not a picture");
        const fs::path closed = write(tree / "closed/a.jpg", whole).parent_path();
        ::chmod(closed.c_str(), 0);
        const bool rootReads = ::access(closed.c_str(), R_OK) == 0;

        const Run scan = cli({"scan", "--library", QString::fromStdString(tree.string()), "--cache",
                              dir_.filePath("cache.json")});
        ::chmod(closed.c_str(), 0700);
        QCOMPARE(scan.exitCode, 0);
        QMap<QString, QString> expected{{"cut.jpg", "undecodable"},
                                        {"empty.jpg", "unrecognised"},
                                        {"notes.png", "unrecognised"}};
        if (!rootReads) {
            expected["closed"] = "unreadableFolder";
        }
        QCOMPARE(skipped(scan.json), expected);

        const Run folders = cli({"folders", QString::fromStdString(tree.string())});
        QCOMPARE(folders.exitCode, 0);
        const QString base = QString::fromStdString(fs::canonical(tree).string()) + "/";
        const QMap<QString, QString> found = skipped(folders.json);
        QCOMPARE(found.value(base + "cut.jpg"), QStringLiteral("undecodable"));
        QCOMPARE(found.value(base + "empty.jpg"), QStringLiteral("undecodable"));
        QCOMPARE(found.value(base + "notes.png"), QStringLiteral("undecodable"));
        QCOMPARE(folders.json["message"].toString(),
                 QStringLiteral("%1 files could not be read.").arg(found.size()));
    }

    void contactGroupsCarryStableReasonCodes() {
        const fs::path book = root() / "book.vcf";
        write(book, "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                    "EMAIL:ann@lee.org\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:b\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                    "EMAIL:ann@lee.org\r\nEND:VCARD\r\n");
        const Run run = cli({"contacts", "--vcf", QString::fromStdString(book.string())});
        QCOMPARE(run.exitCode, 0);
        const QJsonArray groups = run.json["groups"].toArray();
        QCOMPARE(groups.size(), 1);
        const QJsonObject group = groups.first().toObject();
        // The English texts stay for existing readers; the codes never change.
        QCOMPARE(group["reasons"].toArray(), (QJsonArray{"Same name", "Same e-mail"}));
        QCOMPARE(group["reasonCodes"].toArray(), (QJsonArray{"same-name", "same-email"}));
    }

    // Without a session bus the books of Evolution Data Server are one clear
    // line away, not a wait; a book and a list of books are refused alike.
    void edsWithoutASessionBusSaysSo_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("list") << QStringList{"contacts", "--eds"};
        QTest::newRow("book") << QStringList{"contacts", "--eds", "system-address-book"};
    }
    void edsWithoutASessionBusSaysSo() {
        QFETCH(QStringList, args);
        const Run run = cli(args, {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"});
        QCOMPARE(run.exitCode == 0, false);
        QVERIFY2(run.error.contains("There is no desktop session bus, so the address books of "
                                    "GNOME (Evolution Data Server) cannot be reached."),
                 qPrintable(run.error));
        QCOMPARE(run.output, QString());
    }

    void aCacheThatCannotBeWrittenIsAnError() {
        const fs::path tree = root() / "small";
        write(tree / "good.jpg", jpeg(32, 32));
        const fs::path fifo = root() / "fifo.json";
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        const struct {
            QString cache;
            QString says;
        } cases[] = {
            {dir_.filePath("no-such-folder/cache.json"), "does not exist"},
            {QString::fromStdString(fifo.string()), "is not a regular file"},
            {dir_.path(), "is not a regular file"},
        };
        for (const auto& c : cases) {
            const Run run = cli(
                {"scan", "--library", QString::fromStdString(tree.string()), "--cache", c.cache});
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.error.contains(c.says), qPrintable(run.error));
        }
    }

    // An address book that cannot be read is a failed run (exit 1, as the
    // manual says), told once with the reason.
    void anAddressBookThatCannotBeReadFailsOnce() {
        const QString missing = dir_.filePath("no-such-book.vcf");
        const Run run = cli({"contacts", "--vcf", missing});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.error.count(missing), 1);
        QVERIFY2(run.error.contains("No such file or directory"), qPrintable(run.error));
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
