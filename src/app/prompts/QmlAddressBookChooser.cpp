#include "app/prompts/QmlAddressBookChooser.hpp"

#include "app/PathText.hpp"
#include "contacts/stores/AddressBookKinds.hpp"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <QVariantMap>
#include <utility>

namespace quillaby {

namespace {

// What the book is and where it comes from, as the dialog's second line says.
QString detailText(const AddressBookLocation& book) {
    if (book.kind == AddressBookLocation::Kind::eds) {
        return QmlAddressBookChooser::tr("Address book of GNOME Contacts and Evolution");
    }
    if (book.source == "kde") {
        return QmlAddressBookChooser::tr("Folder of vCards kept by KDE");
    }
    const QString what = book.kind == AddressBookLocation::Kind::vdir
                             ? QmlAddressBookChooser::tr("Folder of vCards")
                             : QmlAddressBookChooser::tr("vCard file");
    if (book.source == "chosen") {
        return what;
    }
    return QmlAddressBookChooser::tr("%1 from %2").arg(what, QString::fromStdString(book.source));
}

// Only a file named as a vCard file is taken: a merge rewrites the book, so
// a document picked by mistake must never become one.
bool isVCardName(const QString& name) {
    return name.endsWith(QStringLiteral(".vcf"), Qt::CaseInsensitive) ||
           name.endsWith(QStringLiteral(".vcard"), Qt::CaseInsensitive);
}

} // namespace

QmlAddressBookChooser::QmlAddressBookChooser(QObject* parent) : QObject(parent) {}

QmlAddressBookChooser::~QmlAddressBookChooser() = default;

void QmlAddressBookChooser::choose(const std::vector<AddressBookLocation>& offered,
                                   std::function<void(Answer)> done) {
    // The books are listed off the window's thread (EDS may be slow to
    // answer); the question itself lives on the chooser's thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this,
            [this, offered, done = std::move(done)]() mutable { choose(offered, std::move(done)); },
            Qt::QueuedConnection);
        return;
    }
    if (closed_) {
        if (done)
            done(Answer{false, {}, true});
        return;
    }
    questions_.push_back(Question{offered, std::move(done)});
    if (questions_.size() == 1) {
        emit changed();
        setSelected(offered.empty() ? -1 : 0);
    }
}

const std::vector<AddressBookLocation>& QmlAddressBookChooser::books() const {
    static const std::vector<AddressBookLocation> none;
    return questions_.empty() ? none : questions_.front().offered;
}

QVariantList QmlAddressBookChooser::booksForView() const {
    QVariantList list;
    for (const AddressBookLocation& book : books()) {
        list.append(QVariantMap{
            {QStringLiteral("name"), QString::fromStdString(book.name)},
            // An EDS book has no path to show.
            {QStringLiteral("path"),
             book.kind == AddressBookLocation::Kind::eds ? QString() : pathText(book.path)},
            {QStringLiteral("kind"), QString::fromStdString(AddressBookKinds::name(book.kind))},
            {QStringLiteral("source"), QString::fromStdString(book.source)},
            {QStringLiteral("detail"), detailText(book)},
        });
    }
    return list;
}

void QmlAddressBookChooser::select(int index) {
    if (index < 0 || std::size_t(index) >= books().size())
        return;
    setSelected(index);
}

int QmlAddressBookChooser::chooseLocation(const QUrl& location) {
    if (questions_.empty() || !location.isLocalFile())
        return -1;
    const QString local = location.toLocalFile();
    if (local.isEmpty())
        return -1;
    // The path cleaned (no trailing slash, no "." parts), so that one place
    // is never offered twice.
    const QFileInfo info(QDir::cleanPath(QFileInfo(local).absoluteFilePath()));
    AddressBookLocation book;
    if (info.isDir())
        book.kind = AddressBookLocation::Kind::vdir;
    else if (info.isFile() && isVCardName(info.fileName()))
        book.kind = AddressBookLocation::Kind::file;
    else
        return -1;
    book.path = pathFromText(info.filePath()).native();
    book.name = info.fileName().isEmpty() ? book.path : info.fileName().toStdString();
    book.source = "chosen";

    std::vector<AddressBookLocation>& offered = questions_.front().offered;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        if (offered[i].path == book.path) {
            setSelected(int(i));
            return int(i);
        }
    }
    offered.push_back(std::move(book));
    emit changed();
    setSelected(int(offered.size()) - 1);
    return selected_;
}

void QmlAddressBookChooser::allow(int index) {
    if (index < 0 || std::size_t(index) >= books().size())
        return;
    answer(Answer{true, books()[std::size_t(index)].path});
}

void QmlAddressBookChooser::refuse() {
    if (!questions_.empty())
        answer(Answer{});
}

void QmlAddressBookChooser::close() {
    closed_ = true;
    while (!questions_.empty())
        answer(Answer{false, {}, true});
}

void QmlAddressBookChooser::answer(Answer a) {
    // The question leaves the queue before its caller hears the answer, so
    // that a caller asking again from the callback waits behind the rest.
    std::function<void(Answer)> done = std::move(questions_.front().done);
    questions_.pop_front();
    emit changed();
    setSelected(books().empty() ? -1 : 0);
    if (done)
        done(std::move(a));
}

void QmlAddressBookChooser::setSelected(int index) {
    if (index == selected_)
        return;
    selected_ = index;
    emit selectedChanged();
}

} // namespace quillaby
