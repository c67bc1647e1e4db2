// Parser design: one pass over the text with an explicit stack of open containers instead of recursion,
// so nesting depth costs heap, not call stack, and is refused past JsonLimits::maxDepth. The loop has two
// states: "a value is expected here" (open a container, or read a scalar) and "a value is complete"
// (hand it to the innermost open container, then read ',' or that container's closing bracket; a closed
// container is itself a complete value). An object's pending key waits in its stack frame until its value
// is complete. Error positions are turned into a line and column only when an error is raised.

#include "platform/json/JsonReader.hpp"

#include "platform/json/detail/JsonText.hpp"
#include "platform/json/detail/JsonValueAccess.hpp"
#include "platform/text/Utf8.hpp"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orv::platform::json {
namespace {

using detail::JsonValueAccess;

bool isWhiteSpace(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// Bytes that may stand in an unquoted word; bytes from 0x80 up must also form valid UTF-8.
bool isWordByte(unsigned char byte) {
    switch (byte) {
        case '"':
        case ',':
        case ':':
        case '[':
        case ']':
        case '{':
        case '}':
        case '\\':
            return false;
        default:
            return byte > ' ';
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// RFC 8259 number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view word) {
    std::size_t i = 0;
    const std::size_t n = word.size();
    if (i < n && word[i] == '-') {
        ++i;
    }
    if (i == n) {
        return false;
    }
    if (word[i] == '0') {
        ++i;
    } else if (isDigit(word[i])) {
        while (i < n && isDigit(word[i])) {
            ++i;
        }
    } else {
        return false;
    }
    if (i < n && word[i] == '.') {
        ++i;
        if (i == n || !isDigit(word[i])) {
            return false;
        }
        while (i < n && isDigit(word[i])) {
            ++i;
        }
    }
    if (i < n && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < n && (word[i] == '+' || word[i] == '-')) {
            ++i;
        }
        if (i == n || !isDigit(word[i])) {
            return false;
        }
        while (i < n && isDigit(word[i])) {
            ++i;
        }
    }
    return i == n;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

class Parser {
  public:
    Parser(std::string_view text, const JsonLimits& limits) : text_(text), limits_(limits) {}

    JsonValue parse() {
        if (text_.starts_with("\xEF\xBB\xBF")) {
            fail("Unexpected byte-order mark", 0);
        }
        skipWhiteSpace();
        if (pos_ == text_.size()) {
            throw JsonException("No JSON value in the text");
        }
        for (;;) {
            JsonValue value;
            if (!readValueOrOpen(value)) {
                continue;  // a container was opened: its first value (or key) comes next
            }
            // `value` is complete; hand it up through every container it closes.
            for (;;) {
                if (stack_.empty()) {
                    skipWhiteSpace();
                    if (pos_ != text_.size()) {
                        failExpected("the end of the text", pos_);
                    }
                    return value;
                }
                Frame& top = stack_.back();
                const bool isObject = top.container.kind() == JsonKind::OBJECT;
                if (isObject) {
                    JsonValueAccess::append(top.container, std::move(top.key), std::move(value));
                } else {
                    JsonValueAccess::append(top.container, std::move(value));
                }
                skipWhiteSpace();
                const char close = isObject ? '}' : ']';
                if (pos_ < text_.size() && text_[pos_] == ',') {
                    ++pos_;
                    skipWhiteSpace();
                    if (isObject) {
                        readKeyAndColon(top);
                    }
                    break;  // the next value
                }
                if (pos_ < text_.size() && text_[pos_] == close) {
                    ++pos_;
                    value = closeTop();
                    continue;
                }
                failExpected(isObject ? "',' or '}'" : "',' or ']'", pos_);
            }
        }
    }

  private:
    struct Frame {
        JsonValue container;
        std::string key;  // objects: the key whose value is being read
    };

    // At a value (white space skipped). Reads a scalar or an empty container into `value` and returns
    // true, or opens a non-empty container (reading an object's first key) and returns false.
    bool readValueOrOpen(JsonValue& value) {
        if (pos_ == text_.size()) {
            failExpected("a value", pos_);
        }
        const char c = text_[pos_];
        if (c != '{' && c != '[') {
            value = readScalar();
            return true;
        }
        if (stack_.size() >= limits_.maxDepth) {
            fail("Nesting deeper than " + std::to_string(limits_.maxDepth) + " levels", pos_);
        }
        ++pos_;
        const bool isObject = c == '{';
        stack_.push_back(Frame{JsonValueAccess::container(isObject ? JsonKind::OBJECT : JsonKind::ARRAY), {}});
        skipWhiteSpace();
        if (pos_ < text_.size() && text_[pos_] == (isObject ? '}' : ']')) {
            ++pos_;
            value = closeTop();
            return true;
        }
        if (isObject) {
            readKeyAndColon(stack_.back());
        }
        return false;
    }

    JsonValue closeTop() {
        JsonValue container = std::move(stack_.back().container);
        stack_.pop_back();
        if (container.kind() == JsonKind::OBJECT) {
            JsonValueAccess::mergeRepeatedKeys(container);
        }
        return container;
    }

    // At a key (white space skipped); leaves the position at the member's value.
    void readKeyAndColon(Frame& frame) {
        if (pos_ < text_.size() && text_[pos_] == '"') {
            frame.key = readQuoted();
        } else if (pos_ < text_.size() && isWordByte(static_cast<unsigned char>(text_[pos_]))) {
            frame.key = std::string(readWord());
        } else {
            failExpected("a key", pos_);
        }
        skipWhiteSpace();
        if (pos_ == text_.size() || text_[pos_] != ':') {
            failExpected("':'", pos_);
        }
        ++pos_;
        skipWhiteSpace();
    }

    JsonValue readScalar() {
        const unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            return JsonValueAccess::scalar(JsonKind::STRING, readQuoted());
        }
        if (!isWordByte(c)) {
            failExpected("a value", pos_);
        }
        const std::size_t start = pos_;
        const std::string_view word = readWord();
        if (word == "null") {
            return JsonValueAccess::scalar(JsonKind::NULL_VALUE, std::string(word));
        }
        if (word == "true" || word == "false") {
            return JsonValueAccess::scalar(JsonKind::BOOLEAN, std::string(word));
        }
        if (isJsonNumber(word)) {
            if (word.size() > limits_.maxNumberLength) {
                fail("Number longer than " + std::to_string(limits_.maxNumberLength) + " characters", start);
            }
            return JsonValueAccess::scalar(JsonKind::NUMBER, std::string(word));
        }
        return JsonValueAccess::scalar(JsonKind::STRING, std::string(word));
    }

    // An unquoted word starting at the position (precondition: a word byte).
    std::string_view readWord() {
        const std::size_t start = pos_;
        while (pos_ < text_.size()) {
            const unsigned char byte = static_cast<unsigned char>(text_[pos_]);
            if (byte < 0x80) {
                if (!isWordByte(byte)) {
                    break;
                }
                ++pos_;
            } else {
                pos_ += validUtf8Length(pos_);
            }
        }
        return text_.substr(start, pos_ - start);
    }

    // A quoted string starting at its opening quote; returns the decoded content.
    std::string readQuoted() {
        const std::size_t start = pos_;
        ++pos_;
        std::string out;
        for (;;) {
            const std::size_t runStart = pos_;
            while (pos_ < text_.size()) {
                const unsigned char byte = static_cast<unsigned char>(text_[pos_]);
                if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) {
                    break;
                }
                ++pos_;
            }
            out.append(text_.substr(runStart, pos_ - runStart));
            if (pos_ == text_.size()) {
                fail("Unterminated string starting", start);
            }
            const unsigned char byte = static_cast<unsigned char>(text_[pos_]);
            if (byte == '"') {
                ++pos_;
                return out;
            }
            if (byte < 0x20) {
                fail("Control character " + detail::codePointName(byte) + " in a string", pos_);
            }
            if (byte >= 0x80) {
                const std::size_t length = validUtf8Length(pos_);
                out.append(text_.substr(pos_, length));
                pos_ += length;
                continue;
            }
            readEscape(out, start);
        }
    }

    // At a backslash inside the string that opened at `stringStart`.
    void readEscape(std::string& out, std::size_t stringStart) {
        const std::size_t escapeStart = pos_;
        ++pos_;
        if (pos_ == text_.size()) {
            fail("Unterminated string starting", stringStart);
        }
        const char c = text_[pos_];
        switch (c) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                ++pos_;
                char32_t unit = readHex4();
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    fail("Unpaired surrogate " + detail::escapeName(unit), escapeStart);
                }
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (text_.substr(pos_, 2) != "\\u") {
                        fail("Unpaired surrogate " + detail::escapeName(unit), escapeStart);
                    }
                    pos_ += 2;
                    const char32_t low = readHex4();
                    if (low < 0xDC00 || low > 0xDFFF) {
                        fail("Unpaired surrogate " + detail::escapeName(unit), escapeStart);
                    }
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                platform::text::appendCodePoint(out, unit);
                return;  // readHex4 moved past the digits
            }
            default:
                failExpected("an escape character after '\\'", pos_);
        }
        ++pos_;
    }

    char32_t readHex4() {
        char32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = pos_ < text_.size() ? hexValue(text_[pos_]) : -1;
            if (digit < 0) {
                failExpected("four hexadecimal digits after '\\u'", pos_);
            }
            unit = unit * 16 + static_cast<char32_t>(digit);
            ++pos_;
        }
        return unit;
    }

    // The length of the well-formed UTF-8 sequence at `offset`, or a failure.
    std::size_t validUtf8Length(std::size_t offset) {
        const platform::text::DecodedCodePoint decoded = platform::text::decodeCodePoint(text_, offset);
        if (decoded.codePoint == platform::text::REPLACEMENT_CHARACTER &&
            text_.compare(offset, 3, "\xEF\xBF\xBD") != 0) {
            fail("Invalid UTF-8", offset);
        }
        return decoded.length;
    }

    void skipWhiteSpace() {
        while (pos_ < text_.size() && isWhiteSpace(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
    }

    [[noreturn]] void fail(const std::string& problem, std::size_t offset) const {
        throw JsonException(problem + " at " + detail::describePosition(text_, offset));
    }

    [[noreturn]] void failExpected(std::string_view expected, std::size_t offset) const {
        throw JsonException("Expected " + std::string(expected) + " at " + detail::describePosition(text_, offset) +
                            " but found " + detail::describeByteAt(text_, offset));
    }

    std::string_view text_;
    const JsonLimits& limits_;
    std::size_t pos_ = 0;
    std::vector<Frame> stack_;
};

}  // namespace

JsonValue parseJson(std::string_view text, const JsonLimits& limits) {
    if (limits.maxDepth == 0 || limits.maxDepth > JsonLimits::MAX_DEPTH) {
        throw std::invalid_argument("maxDepth must be between 1 and " + std::to_string(JsonLimits::MAX_DEPTH));
    }
    if (text.size() > limits.maxBytes) {
        throw JsonException("The text is " + std::to_string(text.size()) + " bytes long, over the limit of " +
                            std::to_string(limits.maxBytes) + " bytes");
    }
    return Parser(text, limits).parse();
}

}  // namespace orv::platform::json
