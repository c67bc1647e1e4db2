// The backup file: the writer byte for byte and checked by libxml2 as an independent reader, the reader's
// acceptances and refusals with their exact messages, its limits, and the round trip.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/userdata/FavoritesBackupException.hpp"
#include "core/userdata/FavoritesBackupFile.hpp"

namespace orv::core::userdata {
namespace {

using Entry = FavoritesBackupFile::Entry;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Favorites readText(std::string_view text) {
    return FavoritesBackupFile::read(bytesOf(text));
}

// The message and problem of a refusal, or none when the text reads.
struct Refusal {
    BackupProblem problem;
    std::string message;
    bool operator==(const Refusal&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Refusal& r) {
    return out << r.problem << ": " << r.message;
}

std::optional<Refusal> refusalOf(std::string_view text) {
    try {
        readText(text);
        return std::nullopt;
    } catch (const FavoritesBackupException& e) {
        return Refusal{e.problem(), e.what()};
    }
}

Refusal notABackup(const std::string& reason) {
    return Refusal{BackupProblem::NOT_A_BACKUP, "Not a favorites backup: " + reason};
}

std::string root(const std::string& content, const std::string& version = "1") {
    return "<favorites version=\"" + version + "\">" + content + "</favorites>";
}

// The attribute values of every element named `element` under the root, as libxml2 reads the document; none
// when libxml2 finds it not well-formed. libxml2 is set up for outside input: no network, no entity loading.
struct Oracle {
    std::vector<std::vector<std::pair<std::string, std::string>>> elements;
};

std::optional<Oracle> libxml2Read(const std::string& document, const std::string& element) {
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!doc)
        return std::nullopt;
    Oracle oracle;
    for (xmlNode* child = xmlDocGetRootElement(doc.get())->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || element != reinterpret_cast<const char*>(child->name))
            continue;
        auto& attributes = oracle.elements.emplace_back();
        for (xmlAttr* attribute = child->properties; attribute; attribute = attribute->next) {
            xmlChar* value = xmlNodeListGetString(doc.get(), attribute->children, 1);
            attributes.emplace_back(reinterpret_cast<const char*>(attribute->name),
                                    value ? reinterpret_cast<const char*>(value) : "");
            xmlFree(value);
        }
    }
    return oracle;
}

TEST(FavoritesBackupFileWrite, WritesTheDocumentByteForByte) {
    const std::string written = FavoritesBackupFile::write(
        1'700'000'000'123, {{{"g1", 5}, "Game One", std::nullopt}, {{"g2", -3}, std::nullopt, std::nullopt}},
        {{{"t1", 7}, "Track", "Game One"}, {{"t2", 0}, std::nullopt, std::nullopt}});
    EXPECT_EQ(written,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!-- Orveltide favorites. Restore them in Orveltide: Settings, Favorites backup, Restore. -->\n"
              "<favorites app=\"Orveltide\" version=\"1\" saved=\"1700000000123\">\n"
              "  <game id=\"g1\" added=\"5\" title=\"Game One\"/>\n"
              "  <game id=\"g2\" added=\"-3\"/>\n"
              "  <track id=\"t1\" added=\"7\" title=\"Track\" game=\"Game One\"/>\n"
              "  <track id=\"t2\" added=\"0\"/>\n"
              "</favorites>\n");

    EXPECT_EQ(FavoritesBackupFile::write(-1, {}, {}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!-- Orveltide favorites. Restore them in Orveltide: Settings, Favorites backup, Restore. -->\n"
              "<favorites app=\"Orveltide\" version=\"1\" saved=\"-1\">\n"
              "</favorites>\n");
}

TEST(FavoritesBackupFileWrite, EscapesValuesSoLibxml2ReadsThemBackUnchanged) {
    struct Case {
        std::string value;
        std::string written;  // between the quotes
        std::string readBack;
    };
    const std::vector<Case> cases = {
        {"a\tb", "a&#9;b", "a\tb"},
        {"line\nbreak\r", "line&#10;break&#13;", "line\nbreak\r"},
        {"\"q\"", "&quot;q&quot;", "\"q\""},
        {"a<b>c&d", "a&lt;b&gt;c&amp;d", "a<b>c&d"},
        {"it's", "it's", "it's"},
        {"x\x01y\x1Fz\x7F", "xyz\x7F", "xyz\x7F"},
        {"lone\xED\xA0\x80surrogate", "lonesurrogate", "lonesurrogate"},
        {"pair \xF0\x9F\x8E\xAE kept", "pair \xF0\x9F\x8E\xAE kept", "pair \xF0\x9F\x8E\xAE kept"},
        {"broken\xC3 and \xEF\xBF\xBD", "broken and \xEF\xBF\xBD", "broken and \xEF\xBF\xBD"},
        {"&amp; &#9; ]]> --", "&amp;amp; &amp;#9; ]]&gt; --", "&amp; &#9; ]]> --"},
    };
    for (const Case& c : cases) {
        std::string attribute;
        FavoritesBackupFile::attribute(attribute, "title", c.value);
        EXPECT_EQ(attribute, " title=\"" + c.written + "\"") << c.value;

        const std::string document =
            FavoritesBackupFile::write(1, {{{c.value, 2}, c.value, std::nullopt}}, {{{"t", 3}, c.value, c.value}});
        const std::optional<Oracle> game = libxml2Read(document, "game");
        const std::optional<Oracle> track = libxml2Read(document, "track");
        ASSERT_TRUE(game && track) << "not well-formed to libxml2: " << document;
        using Attributes = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(game->elements,
                  (std::vector<Attributes>{{{"id", c.readBack}, {"added", "2"}, {"title", c.readBack}}}));
        EXPECT_EQ(
            track->elements,
            (std::vector<Attributes>{{{"id", "t"}, {"added", "3"}, {"title", c.readBack}, {"game", c.readBack}}}));
    }
}

TEST(FavoritesBackupFileRead, RefusesWithTheReasonAndWhereItStood) {
    struct Case {
        std::string document;
        Refusal refusal;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<Case> cases = {
        {"", notABackup("'<' at character 0")},
        {" \n\t", notABackup("'<' at character 3")},
        {"<!-- only a comment -->", notABackup("'<' at character 23")},
        {" <?xml version=\"1.0\"?>" + root(""), notABackup("a declaration out of place at character 1")},
        {root("<?xml version=\"1.0\"?>"), notABackup("a declaration out of place at character 23")},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + root(""),
         notABackup("encoding ISO-8859-1 at character 0")},
        {bom + "<?xml version='1.0' encoding='utf-16'?>" + root(""), notABackup("encoding utf-16 at character 1")},
        {"<!DOCTYPE favorites [<!ENTITY e \"x\">]>" + root("&e;"),
         notABackup("a document type or declaration at character 20")},
        {"<favorites version=\"1\">", notABackup("<favorites> never closed at character 23")},
        {"<favorites version=\"1\"><game id=\"a\">", notABackup("<game> never closed at character 36")},
        {root("") + "<favorites/>", notABackup("something after the root element at character 35")},
        {root("</game>"), notABackup("</...> does not close <favorites> at character 25")},
        {root("<![CDATA[ open"), notABackup("unfinished CDATA at character 49")},
        {"<other version=\"1\"/>", notABackup("the root is <other>")},
        {"<favorites/>", notABackup("no version")},
        {root("", "one"), notABackup("no version")},
        {root("", "99999999999"), notABackup("no version")},
        {root("", "0"), notABackup("version 0")},
        {root("", "-1"), notABackup("version -1")},
        {root("", "2"), Refusal{BackupProblem::NEWER_VERSION, "Version 2"}},
        {root("", "+17"), Refusal{BackupProblem::NEWER_VERSION, "Version 17"}},
        // References: in character data and in values, resolved or refused by the reference itself.
        {root("&#x110000;"), notABackup("&#x110000; at character 23")},
        {root("&#xD800;"), notABackup("&#xD800; at character 23")},
        {root("&#0;"), notABackup("&#0; at character 23")},
        {root("<game id=\"&amp;&#9;&nbsp;\"/>"), notABackup("&nbsp; at character 23")},
        {root("<game id=\"&#65;&#1;\"/>"), notABackup("&#1; at character 38")},
        {root("&abcdefghi;"), notABackup("&abcdefghi; at character 23")},
        {root("&abcdefghij;"), notABackup("a broken reference at character 23")},
        {root("fish & chips"), notABackup("a broken reference at character 29")},
        {root("<game id=\"a&amp\"/>"), notABackup("a broken reference at character 38")},
        // Attributes.
        {"<favorites version=1/>", notABackup("not well-formed (invalid token) at character 19")},
        {"<favorites version=\"1\"app=\"x\"/>", notABackup("not well-formed (invalid token) at character 22")},
        {"<favorites version=\"1\" version=\"1\"/>", notABackup("version twice at character 23")},
        {root("<game id=\"a<b\"/>"), notABackup("not well-formed (invalid token) at character 34")},
        {"<favorites version=\"1\"><game id=\"a", notABackup("unclosed token at character 23")},
        // Strict XML: a control character has no place, even where this reader takes any other text.
        {root("\x01"), notABackup("not well-formed (invalid token) at character 23")},
        {"\xC3\x28", notABackup("not UTF-8")},
        {"<favorites version=\"1\">\xED\xA0\x80</favorites>", notABackup("not UTF-8")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf(c.document), c.refusal) << c.document;
}

TEST(FavoritesBackupFileRead, AcceptsWhatOtherXmlToolsMake) {
    const std::vector<std::string> accepted = {
        root(""),
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + root(""),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + root(""),
        "<?xml version=\"1.0\" encoding=\"UTF8\"?>" + root(""),
        "<?xml version=\"1.0\" encoding=\"us-ascii\"?>" + root(""),
        "<?xml version=\"1.0\" encoding='Ascii'?>" + root(""),
        "<?xml version='1.0' standalone='yes'?>\n<!-- before -->\n<?app note?>\n" + root("") + "\n<!-- after -->\n",
        "<favorites version=' 1 ' saved='x'><?xml-stylesheet href='s.css'?><![CDATA[<game id='no'/>]]></favorites>",
        root("text &lt;&gt;&amp;&quot;&apos; &#65;&#x10FFFF; <!-- comment --> > raw"),
    };
    for (const std::string& document : accepted)
        EXPECT_EQ(refusalOf(document), std::nullopt) << document;
}

TEST(FavoritesBackupFileRead, KeepsTheUsableEntriesInFileOrder) {
    const std::string ids257(257, 'x');
    const std::string ids256(256, 'y');
    const Favorites read =
        readText(root("<game id='b' added='2'/>"
                      "<game added='9'/>"          // no id
                      "<game id='  ' added='9'/>"  // blank
                      "<game id='" +
                      ids257 +
                      "' added='9'/>"  // too long
                      "<game id='" +
                      ids256 +
                      "'/>"  // no added: 0
                      "<game id=' a ' added=' 5 ' title='ignored'/>"
                      "<game id='b' added='99'/>"  // a repeat: the first stays
                      "<game id='c' added='later'/>"
                      "<track id='t&#65;&#x10FFFF;' added='-7'/>"
                      "<other id='o'/>"
                      "<group><game id='nested'/></group>"
                      "<track id='u' added='9223372036854775807'/>"));
    EXPECT_EQ(read.games, (std::vector<Favorite>{{"b", 2}, {ids256, 0}, {"a", 5}, {"c", 0}}));
    EXPECT_EQ(read.tracks, (std::vector<Favorite>{{"tA\xF4\x8F\xBF\xBF", -7}, {"u", 9'223'372'036'854'775'807}}));
}

TEST(FavoritesBackupFileRead, BoundsDepthElementsAndSize) {
    const auto nested = [](int levels) {
        std::string open = "<favorites version=\"1\">";
        std::string close = "</favorites>";
        for (int i = 1; i < levels; ++i) {
            open += "<g>";
            close = "</g>" + close;
        }
        return open + close;
    };
    EXPECT_EQ(refusalOf(nested(17)), std::nullopt);
    // The 18th level starts after the root's 23 characters and 16 "<g>".
    EXPECT_EQ(refusalOf(nested(18)), notABackup("elements nested too deep at character 71"));

    const auto elements = [](std::size_t count) {
        std::string document = "<favorites version=\"1\">";
        for (std::size_t i = 1; i < count; ++i)
            document += "<x/>";
        return document + "</favorites>";
    };
    EXPECT_EQ(refusalOf(elements(200'000)), std::nullopt);
    EXPECT_EQ(refusalOf(elements(200'001)), notABackup("too many elements at character 800019"));

    // Filled to the byte inside a comment, so only the size decides.
    const auto ofSize = [](std::size_t size) {
        const std::string head = root("<game id='a' added='1'/>") + "<!--";
        return head + std::string(size - head.size() - 3, '-' + 1) + "-->";
    };
    const std::string largest = ofSize(FavoritesBackupFile::MAX_BYTES);
    ASSERT_EQ(largest.size(), 8'388'608u);
    EXPECT_EQ(readText(largest), (Favorites{{{"a", 1}}, {}}));
    EXPECT_EQ(refusalOf(ofSize(FavoritesBackupFile::MAX_BYTES + 1)), notABackup("8388609 bytes"));
}

TEST(FavoritesBackupFileRead, ReadsBackWhatWasWritten) {
    const std::vector<Entry> games = {{{"g2", 20}, "Zeta", std::nullopt}, {{"g1", 10}, std::nullopt, std::nullopt}};
    const std::vector<Entry> tracks = {{{"t3", 300}, "Tab\there", "Line\nbreak"},
                                       {{"t1 <&>\"'", -1}, std::nullopt, std::nullopt},
                                       {{"t2", 0}, "\xE6\x9B\xB2", "\xE3\x82\xB2"}};
    const std::string document = FavoritesBackupFile::write(1234, games, tracks);
    EXPECT_EQ(readText(document), (Favorites{{{"g2", 20}, {"g1", 10}}, {{"t3", 300}, {"t1 <&>\"'", -1}, {"t2", 0}}}));
}

}  // namespace
}  // namespace orv::core::userdata
