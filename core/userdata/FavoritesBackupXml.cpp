// The backup's XML reading over expat. The parser is made for UTF-8 whatever the document declares (the
// declaration is checked here instead), with parameter entities off and no external-entity handler, and any
// document type stops it at once, so no entity can be declared, expanded or fetched. Handlers build the element
// tree and stop the parser at the first refusal of our own (an encoding, a document type, the depth and element
// limits); expat's own refusals are worded after its error code. Positions are turned from expat's byte index
// into UTF-16 units of the text.
#include <expat.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "core/userdata/FavoritesBackupFile.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::core::userdata {
namespace {

using Element = FavoritesBackupFile::Element;

// The longest reference name between "&" and ";" that counts as a reference at all.
constexpr std::size_t MAX_REFERENCE_UNITS = 9;

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

bool isAllowedEncoding(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper == "UTF-8" || upper == "UTF8" || upper == "US-ASCII" || upper == "ASCII";
}

bool isPredefined(std::string_view name) {
    return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// Whether a character reference ("#65", "#x41") names a character that XML allows.
bool isAllowedCharacter(std::string_view name) {
    const bool hex = name.starts_with("#x");
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return false;
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text), parser_(XML_ParserCreate("UTF-8")) {
        if (!parser_)
            throw std::bad_alloc();
        XML_SetUserData(parser_.get(), this);
        XML_SetParamEntityParsing(parser_.get(), XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetXmlDeclHandler(parser_.get(), &Reader::onDeclaration);
        XML_SetStartDoctypeDeclHandler(parser_.get(), &Reader::onDocumentType);
        XML_SetElementHandler(parser_.get(), &Reader::onStart, &Reader::onEnd);
    }

    Element read() {
        // parse() keeps the length to MAX_BYTES, far inside an int.
        static_assert(FavoritesBackupFile::MAX_BYTES < INT_MAX);
        if (XML_Parse(parser_.get(), text_.data(), static_cast<int>(text_.size()), XML_TRUE) != XML_STATUS_OK) {
            const XML_Error error = XML_GetErrorCode(parser_.get());
            // Running out of memory says nothing about the file.
            if (error == XML_ERROR_NO_MEMORY)
                throw std::bad_alloc();
            FavoritesBackupFile::notABackup(refusal_ ? *refusal_ : reasonOf(error));
        }
        if (!root_)
            FavoritesBackupFile::notABackup("'<'" + at());
        return std::move(*root_);
    }

  private:
    static Reader& of(void* user) { return *static_cast<Reader*>(user); }

    static void XMLCALL onDeclaration(void* user, const XML_Char*, const XML_Char* encoding, int) {
        Reader& reader = of(user);
        if (encoding && !isAllowedEncoding(encoding))
            reader.refuse("encoding " + std::string(encoding));
    }

    static void XMLCALL onDocumentType(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        of(user).refuse("a document type or declaration");
    }

    static void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes) {
        Reader& reader = of(user);
        if (reader.refusal_)
            return;
        if (reader.open_.size() > FavoritesBackupFile::MAX_DEPTH)
            return reader.refuse("elements nested too deep");
        if (++reader.elementCount_ > FavoritesBackupFile::MAX_ELEMENTS)
            return reader.refuse("too many elements");
        Element& element = reader.open_.emplace_back();
        element.name = name;
        for (const XML_Char** pair = attributes; *pair; pair += 2)
            element.attributes.emplace(pair[0], pair[1]);
    }

    static void XMLCALL onEnd(void* user, const XML_Char*) {
        Reader& reader = of(user);
        if (reader.refusal_)
            return;
        Element done = std::move(reader.open_.back());
        reader.open_.pop_back();
        if (reader.open_.empty()) {
            reader.root_ = std::move(done);
        } else {
            reader.open_.back().children.push_back(std::move(done));
        }
    }

    // Stops the parser with a reason of our own, placed where expat stands (the start of the construct that a
    // handler is called for).
    void refuse(const std::string& reason) {
        if (refusal_)
            return;
        refusal_ = reason + at();
        XML_StopParser(parser_.get(), XML_FALSE);
    }

    // The byte index of expat's position, from 0 to the end of the text.
    std::size_t byteIndex() const {
        const XML_Index index = XML_GetCurrentByteIndex(parser_.get());
        // Before anything was read (an empty document) expat has no position: it stands at the end.
        if (index < 0 || static_cast<std::size_t>(index) > text_.size())
            return text_.size();
        return static_cast<std::size_t>(index);
    }

    std::string at() const {
        return " at character " + std::to_string(platform::text::utf16Length(text_.substr(0, byteIndex())));
    }

    // The first refused reference from expat's position on, as "&name;", or "a broken reference" when its name
    // is too long to be one. In character data expat stands at the reference itself; in an attribute value at the
    // start of the tag, so the references before it that resolve are passed over.
    std::string reference(XML_Error error) const {
        const std::string_view rest = text_.substr(byteIndex());
        for (std::size_t start = rest.find('&'); start != std::string_view::npos; start = rest.find('&', start + 1)) {
            const std::size_t end = rest.find(';', start);
            if (end == std::string_view::npos)
                break;
            const std::string_view name = rest.substr(start + 1, end - start - 1);
            const bool numeric = name.starts_with('#');
            if (error == XML_ERROR_UNDEFINED_ENTITY ? numeric || isPredefined(name)
                                                    : !numeric || isAllowedCharacter(name))
                continue;
            if (platform::text::utf16Length(name) > MAX_REFERENCE_UNITS)
                return "a broken reference";
            return "&" + std::string(name) + ";";
        }
        return "a broken reference";
    }

    // Whether expat stopped inside a reference: an "&" shortly before its position with only characters of a
    // reference name in between ("&" alone, or "&amp" without its ";").
    bool inReference() const {
        const std::size_t index = byteIndex();
        const std::size_t from = index > MAX_REFERENCE_UNITS + 1 ? index - MAX_REFERENCE_UNITS - 1 : 0;
        const std::size_t ampersand = text_.substr(from, index - from).rfind('&');
        if (ampersand == std::string_view::npos)
            return false;
        for (const char c : text_.substr(from + ampersand + 1, index - from - ampersand - 1)) {
            const bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '#' || c == '_' || c == '-' || c == '.' || c == ':';
            if (!nameChar)
                return false;
        }
        return true;
    }

    // The name of the attribute at expat's position.
    std::string attributeName() const {
        const std::string_view rest = text_.substr(byteIndex());
        return std::string(rest.substr(0, rest.find_first_of(" \t\r\n=")));
    }

    std::string reasonOf(XML_Error error) const {
        std::string reason;
        switch (error) {
            case XML_ERROR_NO_ELEMENTS:
                // The text ended: before a root began, or inside the innermost open element.
                reason = open_.empty() ? "'<'" : "<" + open_.back().name + "> never closed";
                break;
            case XML_ERROR_MISPLACED_XML_PI:
                reason = "a declaration out of place";
                break;
            case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
                reason = "something after the root element";
                break;
            case XML_ERROR_TAG_MISMATCH:
                reason = "</...> does not close <" + open_.back().name + ">";
                break;
            case XML_ERROR_UNDEFINED_ENTITY:
            case XML_ERROR_BAD_CHAR_REF:
                reason = reference(error);
                break;
            case XML_ERROR_DUPLICATE_ATTRIBUTE:
                reason = attributeName() + " twice";
                break;
            case XML_ERROR_UNCLOSED_CDATA_SECTION:
                reason = "unfinished CDATA";
                break;
            case XML_ERROR_INVALID_TOKEN:
                reason = inReference() ? "a broken reference" : XML_ErrorString(error);
                break;
            default:
                reason = XML_ErrorString(error);
                break;
        }
        return reason + at();
    }

    std::string_view text_;
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser_;
    std::vector<Element> open_;
    std::optional<Element> root_;
    std::size_t elementCount_ = 0;
    std::optional<std::string> refusal_;
};

}  // namespace

Element FavoritesBackupFile::parse(std::string_view text) {
    if (text.size() > MAX_BYTES)
        notABackup(std::to_string(text.size()) + " bytes");
    return Reader(text).read();
}

}  // namespace orv::core::userdata
