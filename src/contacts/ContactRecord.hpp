// ContactRecord: one person read from an address book, trimmed to what
// matching and merging need. A plain value: copies are independent, equality
// and hashing cover every field (lists element by element, in order). Safe
// to pass between threads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillaby {

struct ContactRecord {
    // One labelled value of a contact.
    struct Labeled {
        std::string label; // display text ("mobile", "home"…); empty when unlabelled
        std::string value; // exactly as stored: a number as typed, an address as typed

        bool operator==(const Labeled&) const = default;
    };

    std::string id;              // the store's identifier; the record's identity in lists
    std::string givenName;       // may be empty
    std::string familyName;      // may be empty
    std::string organization;    // may be empty
    std::vector<Labeled> phones; // in the store's order
    std::vector<Labeled> emails; // in the store's order

    // The text that names the contact on screen: the non-empty name parts
    // joined by one space; else the organisation, the first phone, the first
    // e-mail, else "No name".
    std::string fullName() const;

    // How much the contact holds: the filled texts among the two name parts
    // and the organisation (blank but non-empty counts as filled), plus the
    // number of phones and of e-mails. Chooses the contact a merge keeps.
    int fieldCount() const;

    bool operator==(const ContactRecord&) const = default;
};

std::size_t hashValue(const ContactRecord::Labeled& labeled);
std::size_t hashValue(const ContactRecord& record);

} // namespace quillaby

template <> struct std::hash<quillaby::ContactRecord::Labeled> {
    std::size_t operator()(const quillaby::ContactRecord::Labeled& l) const noexcept {
        return quillaby::hashValue(l);
    }
};

template <> struct std::hash<quillaby::ContactRecord> {
    std::size_t operator()(const quillaby::ContactRecord& r) const noexcept {
        return quillaby::hashValue(r);
    }
};
