// QmlAddressBookChooser: the window's side of AddressBookChooser. A choose()
// call becomes `pending` with the offered address books; the window's
// address-book dialog shows them and answers through allow(), refuse() or,
// after chooseLocation() added a folder or file of the user's, allow() on
// that one. The callback runs later, on the GUI thread, when the user
// answers.
//
// A question asked while another is open waits its turn: questions are
// shown and answered in the order asked, each caller gets its own answer and
// none is refused on the user's behalf. close() withdraws the open question,
// every waiting one and every later one (for shutdown, while the askers
// still exist): a withdrawn question is not a refusal and is not remembered. The destructor drops
// unanswered questions without calling them, because their askers may already be gone.
//
// GUI thread only: choose() must be called on the thread that owns this
// object, and every answer is given there.
#pragma once

#include "contacts/AddressBookChooser.hpp"

#include <deque>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantList>

namespace quillaby {

class QmlAddressBookChooser : public QObject, public AddressBookChooser {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application provides the address-book chooser")
    Q_PROPERTY(bool pending READ pending NOTIFY changed)
    // The books of the open question, one map each: name, path (empty for
    // an EDS book), kind ("folder", "file" or "eds"), source ("eds", "kde",
    // "khard", "vdirsyncer" or "chosen") and detail (what the book is).
    Q_PROPERTY(QVariantList books READ booksForView NOTIFY changed)
    // The book the dialog has highlighted; -1 when there is none.
    Q_PROPERTY(int selected READ selected WRITE select NOTIFY selectedChanged)

public:
    explicit QmlAddressBookChooser(QObject* parent = nullptr);
    ~QmlAddressBookChooser() override;
    QmlAddressBookChooser(const QmlAddressBookChooser&) = delete;
    QmlAddressBookChooser& operator=(const QmlAddressBookChooser&) = delete;

    void choose(const std::vector<AddressBookLocation>& offered,
                std::function<void(Answer)> done) override;

    bool pending() const { return !questions_.empty(); }
    // The books of the open question (empty when none is open).
    const std::vector<AddressBookLocation>& books() const;
    QVariantList booksForView() const;
    int selected() const { return selected_; }
    // Highlights a book; an index outside the list changes nothing.
    void select(int index);

    // Adds the folder of vCards or the vCard file the user picked in a file
    // dialog to the books of the open question (or highlights it when it is
    // there already). Returns its index; -1, with nothing changed, when no
    // question is open or the location is empty, not local, missing, or
    // neither a folder nor a file named .vcf or .vcard.
    Q_INVOKABLE int chooseLocation(const QUrl& location);
    // Allows the book at `index` and answers the open question with it;
    // an index outside the list changes nothing.
    Q_INVOKABLE void allow(int index);
    // "Don't Allow": answers the open question with a refusal.
    Q_INVOKABLE void refuse();
    // Withdraws the open question, the waiting ones and every later one.
    void close();

signals:
    void changed();
    void selectedChanged();

private:
    struct Question {
        std::vector<AddressBookLocation> offered;
        std::function<void(Answer)> done;
    };

    void answer(Answer a);
    void setSelected(int index);

    std::deque<Question> questions_; // the front one is shown
    int selected_ = -1;
    bool closed_ = false;
};

} // namespace quillaby
