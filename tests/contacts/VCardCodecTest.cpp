#include "contacts/vcard/VCardCodec.hpp"

#include "contacts/vcard/VCardText.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace quillaby {
namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const VCard::Property& prop(const VCard& card, std::string_view name) {
    auto i = card.find(name);
    EXPECT_NE(i, std::string::npos) << name;
    return card.properties.at(i);
}

TEST(VCardCodecTest, SampleFilesWriteBackByteForByte) {
    auto folder = std::filesystem::path(QUILLABY_TEST_DATA) / "contacts";
    int files = 0;
    int cards = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto bytes = readFile(entry.path());
        auto doc = VCardCodec::parse(bytes);
        EXPECT_EQ(VCardCodec::write(doc), bytes) << entry.path();
        for (const auto& card : doc.cards) {
            EXPECT_EQ(card.properties.empty(), false) << entry.path();
            // A card written alone is its own bytes too.
            EXPECT_NE(bytes.find(VCardCodec::write(card)), std::string::npos) << entry.path();
        }
        cards += static_cast<int>(doc.cards.size());
        ++files;
    }
    EXPECT_GE(files, 10);
    EXPECT_GE(cards, 20);
}

TEST(VCardCodecTest, ReadsEveryCoding) {
    struct Case {
        const char* what;
        std::string input;
        const char* property;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"3.0 folding drops the line break and one space",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:one two\r\n  three\r\nEND:VCARD\r\n", "NOTE",
         "one two three"},
        {"a tab folds too, LF endings", "BEGIN:VCARD\nVERSION:4.0\nNOTE:ab\n\tcd\nEND:VCARD\n",
         "NOTE", "abcd"},
        {"escapes", "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:a\\, b\\; c\\\\d\\nE\\Nf\r\nEND:VCARD\r\n",
         "NOTE", "a, b; c\\d\nE\nf"},
        {"2.1 quoted-printable with a soft break and UTF-8",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Gr=C3=BC=\r\n"
         "=C3=9Fe=0D=0Azwei\r\nEND:VCARD\r\n",
         "NOTE", "Grüße\r\nzwei"},
        {"2.1 bare QUOTED-PRINTABLE parameter and ISO-8859-1",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Jos=E9\r\nEND:"
         "VCARD\r\n",
         "FN", "José"},
        {"Windows-1252 quotes",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=windows-1252;"
         "ENCODING=QUOTED-PRINTABLE:=93Al=94\r\nEND:VCARD\r\n",
         "FN",
         "\xE2\x80\x9C"
         "Al"
         "\xE2\x80\x9D"},
        {"Latin-1 bytes without a charset",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:M\xFCller\r\nEND:VCARD\r\n", "FN", "Müller"},
        {"KOI8-R", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=KOI8-R:\xF0\xD2\r\nEND:VCARD\r\n",
         "FN", "Пр"},
        {"Shift_JIS with the Windows extensions phones write",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=SHIFT_JIS:\x93\x8C\x8B\x9E\x87\x40\r\nEND:"
         "VCARD\r\n",
         "FN", "東京①"},
        {"Windows-1251",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=windows-1251:\xC8\xE2\xE0\xED\r\nEND:VCARD\r\n",
         "FN", "Иван"},
        {"GB2312",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=GB2312:\xD5\xC5\xC8\xFD\r\nEND:VCARD\r\n", "FN",
         "张三"},
        {"Big5", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=BIG5:\xB1\x69\xA4\x54\r\nEND:VCARD\r\n",
         "FN", "張三"},
        {"EUC-KR",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=EUC-KR:\xC8\xAB\xB1\xE6\xB5\xBF\r\nEND:"
         "VCARD\r\n",
         "FN", "홍길동"},
        {"ISO-2022-JP",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-2022-JP:\x1B$BEl5~\x1B(B\r\nEND:VCARD\r\n",
         "FN", "東京"},
        {"an unknown charset never yields invalid UTF-8",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=X-NO-SUCH:\xF0\xD2\r\nEND:VCARD\r\n", "FN",
         "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a soft break that a blank line ends swallows nothing",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nADR;ENCODING=QUOTED-PRINTABLE:;;Main St;Town;=\r\n\r\n"
         "LABEL:Main St\r\nEND:VCARD\r\n",
         "ADR", ";;Main St;Town;"},
        {"a soft break that a line of spaces ends swallows nothing",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nORG;ENCODING=QUOTED-PRINTABLE:Acme=\r\n  \r\n"
         "ORG;CHARSET=UTF-8:Beta\r\nEND:VCARD\r\n",
         "ORG", "Acme"},
        {"CR CR LF line endings are one ending",
         "BEGIN:VCARD\r\r\nVERSION:2.1\r\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\r\nb\r\r\nEND:"
         "VCARD\r\r\n",
         "NOTE", "ab"},
        {"soft break followed by a folding space",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nADR;ENCODING=QUOTED-PRINTABLE:=\r\n ;;Main "
         "St\r\nEND:VCARD\r\n",
         "ADR", ";;Main St"},
        {"a colon inside a quoted parameter",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nADR;LABEL=\"1 Main St: Apt 2\";TYPE=home:;;1 Main "
         "St;;;;\r\n"
         "END:VCARD\r\n",
         "ADR", ";;1 Main St;;;;"},
    };
    for (const auto& c : cases) {
        auto doc = VCardCodec::parse(c.input);
        ASSERT_EQ(doc.cards.size(), 1u) << c.what;
        EXPECT_EQ(VCardCodec::text(prop(doc.cards[0], c.property)), c.text) << c.what;
        EXPECT_EQ(VCardCodec::write(doc), c.input) << c.what;
    }
}

TEST(VCardCodecTest, ParametersGroupsAndBinaries) {
    std::string input = "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                        "item1.TEL;type=CELL;type=VOICE;type=pref:555\r\n"
                        "item1.X-ABLabel:_$!<Mobile>!$_\r\n"
                        "TEL;HOME;FAX:556\r\n"
                        "EMAIL;TYPE=\"work,internet\";PREF=1:a@b.c\r\n"
                        "PHOTO;ENCODING=b;TYPE=JPEG:aGVs\r\n bG8=\r\n"
                        "LOGO:data:image/png;base64,aGk=\r\n"
                        "END:VCARD\r\n";
    auto card = VCardCodec::parse(input).cards.at(0);
    const auto& tel = card.properties[1];
    EXPECT_EQ(tel.group, "item1");
    EXPECT_EQ(tel.types(), (std::vector<std::string>{"cell", "voice", "pref"}));
    ASSERT_NE(card.groupLabel("ITEM1"), nullptr);
    EXPECT_EQ(VCardCodec::text(*card.groupLabel("item1")), "_$!<Mobile>!$_");
    EXPECT_EQ(card.properties[3].types(), (std::vector<std::string>{"home", "fax"}));
    EXPECT_EQ(card.properties[4].types(), (std::vector<std::string>{"work", "internet"}));
    EXPECT_EQ(card.properties[4].param("pref"), "1");
    EXPECT_EQ(VCardCodec::binary(prop(card, "PHOTO")), "hello");
    EXPECT_EQ(VCardCodec::binary(prop(card, "LOGO")), "hi");
    EXPECT_EQ(card.freshGroup(), "item2");
}

TEST(VCardCodecTest, TwoOneBase64WithoutFoldingSpaceAndBlankLine) {
    std::string input = "BEGIN:VCARD\r\nVERSION:2.1\r\nPHOTO;ENCODING=BASE64;TYPE=GIF:\r\n"
                        "aGVsbG8g\r\nd29ybGQ=\r\n\r\nFN:X\r\nEND:VCARD\r\n";
    auto doc = VCardCodec::parse(input);
    const auto& card = doc.cards.at(0);
    EXPECT_EQ(VCardCodec::binary(prop(card, "PHOTO")), "hello world");
    EXPECT_EQ(VCardCodec::text(prop(card, "FN")), "X");
    EXPECT_EQ(VCardCodec::write(doc), input);
}

TEST(VCardCodecTest, NestedAgentCardsAndCardsThatNeverEnd) {
    std::string agent = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Boss\r\nAGENT:\r\nBEGIN:VCARD\r\n"
                        "VERSION:2.1\r\nFN:Assistant\r\nTEL:555\r\nEND:VCARD\r\nTEL:556\r\n"
                        "END:VCARD\r\n";
    auto doc = VCardCodec::parse(agent);
    ASSERT_EQ(doc.cards.size(), 1u);
    EXPECT_EQ(VCardCodec::text(prop(doc.cards[0], "FN")), "Boss");
    EXPECT_EQ(VCardCodec::text(prop(doc.cards[0], "TEL")), "556"); // not the agent's number
    EXPECT_EQ(VCardCodec::write(doc), agent);

    // A card nested without an AGENT belongs to its parent, as with one;
    // two such parents stay two cards, with nothing left outside them.
    std::string bare = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
                       "FN:Inner\r\nEND:VCARD\r\nTEL:+15551234567\r\nEND:VCARD\r\n";
    doc = VCardCodec::parse(bare + bare);
    ASSERT_EQ(doc.cards.size(), 2u);
    for (const auto& card : doc.cards) {
        EXPECT_EQ(VCardCodec::text(prop(card, "TEL")), "+15551234567");
        EXPECT_EQ(VCardCodec::text(prop(card, "N")), "Doe;John");
    }
    EXPECT_EQ(doc.gaps, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(VCardCodec::write(doc), bare + bare);

    // Group prefixes on BEGIN and END, any case.
    std::string grouped = "home.begin:vcard\nversion:3.0\nfn:Grouped\nhome.end:vcard\n";
    doc = VCardCodec::parse(grouped);
    ASSERT_EQ(doc.cards.size(), 1u);
    EXPECT_EQ(VCardCodec::text(prop(doc.cards[0], "FN")), "Grouped");
    EXPECT_EQ(VCardCodec::write(doc), grouped);

    std::string unended = "BEGIN:VCARD\nVERSION:3.0\nFN:One\nBEGIN:VCARD\nVERSION:3.0\nFN:Two\n"
                          "END:VCARD\nBEGIN:VCARD\nFN:Three";
    doc = VCardCodec::parse(unended);
    ASSERT_EQ(doc.cards.size(), 3u);
    EXPECT_EQ(VCardCodec::text(prop(doc.cards[1], "FN")), "Two");
    EXPECT_EQ(VCardCodec::text(prop(doc.cards[2], "FN")), "Three");
    EXPECT_EQ(VCardCodec::write(doc), unended);
}

// A file of several megabytes is read in pieces on several threads; the
// cards must be those of reading each card on its own, whether a piece ends
// between cards or inside an AGENT's nested card.
TEST(VCardCodecTest, LargeFilesReadAsEachCardAlone) {
    const std::string note(60'000, 'x');
    const struct {
        const char* what;
        std::string head, tail;
    } cases[] = {
        {"plain cards with text between them", "",
         "NOTE:" + note.substr(0, 2'000) + "\r\nEND:VCARD\r\nnot a card\r\n"},
        // Nearly all bytes are inside nested cards, so the cuts fall there.
        {"agent cards",
         "AGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:" + note + "\r\nEND:VCARD\r\n",
         "END:VCARD\r\n"},
        {"cards nested without an agent",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:" + note + "\r\nEND:VCARD\r\n", "END:VCARD\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> texts;
        std::string file;
        for (int i = 0; file.size() < 5'000'000; ++i) {
            texts.push_back("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Card " + std::to_string(i) + "\r\n" +
                            c.head + "TEL:555 " + std::to_string(i) + "\r\n" + c.tail);
            file += texts.back();
        }
        const auto doc = VCardCodec::parse(file);
        ASSERT_EQ(doc.cards.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ASSERT_EQ(doc.cards[i], VCardCodec::parse(texts[i]).cards.at(0)) << i;
        }
        EXPECT_EQ(VCardCodec::write(doc), file);
    }
}

TEST(VCardCodecTest, ChangedLinesAreFoldedAtSeventyFiveOctetsOnCharacterBoundaries) {
    for (const char* version : {"3.0", "4.0"}) {
        for (std::size_t pad = 0; pad < 5; ++pad) {
            VCard card;
            card.version = version;
            VCard::Property note;
            note.name = "NOTE";
            std::string text = std::string(pad, 'x');
            for (int i = 0; i < 40; ++i) {
                text += "é€😀"; // two, three and four octets
            }
            VCardCodec::setValue(note, VCardText::escape(text), version);
            auto lines = VCardCodec::writeProperty(note, version, "\r\n");
            std::size_t start = 0;
            int count = 0;
            while (start < lines.size()) {
                auto end = lines.find("\r\n", start);
                ASSERT_NE(end, std::string::npos);
                auto line = lines.substr(start, end - start);
                EXPECT_LE(line.size(), 75u);
                EXPECT_TRUE(VCardText::isValidUtf8(line)) << "line " << count << " pad " << pad;
                start = end + 2;
                ++count;
            }
            EXPECT_GT(count, 3);
            // Read back, the value is whole again.
            auto doc = VCardCodec::parse("BEGIN:VCARD\r\nVERSION:" + std::string(version) + "\r\n" +
                                         lines + "END:VCARD\r\n");
            EXPECT_EQ(VCardCodec::text(prop(doc.cards.at(0), "NOTE")), text);
        }
    }
}

TEST(VCardCodecTest, TwoOneValuesGoOutAsQuotedPrintableAndReadBack) {
    const std::vector<std::string> texts = {
        "short", "Zoë", "line one\nline two",
        std::string(200, 'a') + " " + std::string(30, ' ') + "end", "  leading and trailing  "};
    for (const auto& text : texts) {
        VCard::Property note;
        note.name = "NOTE";
        VCardCodec::setValue(note, VCardText::escape(text, true), "2.1");
        auto lines = VCardCodec::writeProperty(note, "2.1", "\r\n");
        for (std::size_t s = 0, e; (e = lines.find("\r\n", s)) != std::string::npos; s = e + 2) {
            EXPECT_LE(e - s, 75u) << text;
        }
        auto doc = VCardCodec::parse("BEGIN:VCARD\r\nVERSION:2.1\r\n" + lines + "END:VCARD\r\n");
        auto back = VCardCodec::text(prop(doc.cards.at(0), "NOTE"));
        std::string expected = text;
        for (std::size_t p = 0; (p = expected.find('\n', p)) != std::string::npos; p += 2) {
            expected.replace(p, 1, "\r\n");
        }
        EXPECT_EQ(back, expected);
    }
}

TEST(VCardCodecTest, ConvertsBetweenVersions) {
    auto card21 = VCardCodec::parse("BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;HOME;CHARSET=ISO-8859-1;"
                                    "ENCODING=QUOTED-PRINTABLE:+49 =B7 1\r\n"
                                    "PHOTO;ENCODING=BASE64;TYPE=PNG:aGk=\r\n\r\nEND:VCARD\r\n")
                      .cards.at(0);
    auto tel = VCardCodec::convert(card21.properties[1], "2.1", "3.0");
    EXPECT_EQ(VCardCodec::writeProperty(tel, "3.0", "\r\n"), "TEL;TYPE=HOME:+49 \xC2\xB7 1\r\n");
    auto photo4 = VCardCodec::convert(card21.properties[2], "2.1", "4.0");
    EXPECT_EQ(VCardCodec::writeProperty(photo4, "4.0", "\r\n"),
              "PHOTO:data:image/png;base64,aGk=\r\n");
    auto photo3 = VCardCodec::convert(photo4, "4.0", "3.0");
    EXPECT_EQ(VCardCodec::binary(photo3), "hi");
    auto back21 = VCardCodec::convert(tel, "3.0", "2.1");
    EXPECT_EQ(VCardCodec::text(back21), "+49 \xC2\xB7 1");
}

TEST(VCardCodecTest, AnyBytesParseAndWriteBackUnchanged) {
    std::mt19937 random(7);
    const std::string pieces[] = {"BEGIN:VCARD",
                                  "END:VCARD",
                                  "\r\n",
                                  "\n",
                                  "\r",
                                  " ",
                                  "=",
                                  ";",
                                  ":",
                                  "\"",
                                  "ENCODING=QUOTED-PRINTABLE",
                                  "item1.",
                                  "VERSION:2.1",
                                  "\xC3",
                                  "\xFF",
                                  "BASE64",
                                  ",",
                                  "\\"};
    for (int round = 0; round < 2000; ++round) {
        std::string input;
        int n = static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i) {
            input += pieces[random() % std::size(pieces)];
        }
        auto doc = VCardCodec::parse(input);
        ASSERT_EQ(VCardCodec::write(doc), input);
        for (const auto& card : doc.cards) {
            for (const auto& p : card.properties) {
                EXPECT_TRUE(VCardText::isValidUtf8(VCardCodec::text(p)));
            }
        }
    }
}

} // namespace
} // namespace quillaby
